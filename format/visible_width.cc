#include "format/visible_width.h"

namespace tavo {

namespace {

constexpr unsigned char kCaret = '^';

// Stored characters of a caret pair that take no column on screen.
int HiddenByPair(unsigned char second) {
  if (second == kCaret) return 1;  // '^^' shows as one caret
  switch (UpperChar(second)) {
    case 'C':
      return 3;
    case 'A':
      return 4;
    case 'B':
    case 'N':
    case 'R':
    case 'U':
      return 2;
    default:
      return 0;
  }
}

}  // namespace

int HiddenWidth(const ShortString& line) {
  // Pairs are taken left to right: each caret consumes the character after it, so the scan
  // resumes behind the pair. The characters that A and C codes cover are not skipped.
  int count = 0;
  for (int i = 1; i < line.length; ++i) {
    if (CharAt(line, i) != kCaret) continue;
    count += HiddenByPair(CharAt(line, i + 1));
    ++i;
  }
  return count;
}

bool IsDirectiveLine(const ShortString& line) {
  int i = 1;
  while (CharAt(line, i) == ' ') ++i;
  return CharAt(line, i) == '!';
}

}  // namespace tavo
