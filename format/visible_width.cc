#include "format/visible_width.h"

#include <string_view>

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

int HiddenWidth(std::string_view text) {
  // Pairs are taken left to right: each caret consumes the character after it, so the search
  // resumes behind the pair. The characters that A and C codes cover are not skipped.
  int count = 0;
  for (std::size_t i = text.find(static_cast<char>(kCaret));
       i != std::string_view::npos && i + 1 < text.size();
       i = text.find(static_cast<char>(kCaret), i + 2)) {
    count += HiddenByPair(static_cast<unsigned char>(text[i + 1]));
  }
  return count;
}

bool IsDirectiveLine(const ShortString& line) {
  int i = 1;
  while (CharAt(line, i) == ' ') ++i;
  return CharAt(line, i) == '!';
}

}  // namespace tavo
