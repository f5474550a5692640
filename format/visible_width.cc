#include "format/visible_width.h"

#include <string_view>

#include "format/display_codes.h"
#include "textutil/chars.h"

namespace tavo {

namespace {

// The walk over the pairs of `line`, by its FindCaretPair.
template <typename Line>
int CountHidden(const Line& line, const unsigned char* text) {
  // The characters that '^A' and '^C' cover are counted with their pair, not skipped: the walk
  // goes on right behind the letter.
  int count = 0;
  for (std::size_t at = FindCaretPair(line, 0); at != std::string_view::npos;
       at = FindCaretPair(line, at + kPairLength)) {
    count += HiddenByCode(CodeOfPair(static_cast<char>(text[at + 1])));
  }
  return count;
}

}  // namespace

int HiddenWidth(std::string_view text) {
  return CountHidden(text, reinterpret_cast<const unsigned char*>(text.data()));
}

int HiddenWidth(const MarkedText& text) { return CountHidden(text, text.text); }

bool IsDirectiveLine(std::string_view line) {
  return IsDirectiveLine(line, line.find_first_not_of(static_cast<char>(kSpace)));
}

}  // namespace tavo
