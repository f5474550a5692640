#include "format/visible_width.h"

#include <bit>
#include <string_view>

#include "format/commands.h"
#include "format/display_codes.h"
#include "textutil/chars.h"

namespace tavo {

int HiddenWidth(std::string_view text) {
  // The characters that '^A' and '^C' cover are counted with their pair, not skipped: the walk
  // goes on right behind the letter.
  int count = 0;
  for (std::size_t at = FindCaretPair(text, 0); at != std::string_view::npos;
       at = FindCaretPair(text, at + kPairLength)) {
    count += HiddenByCode(CodeOfPair(text[at + 1]));
  }
  return count;
}

bool IsDirectiveLine(std::string_view line) {
  return IsDirectiveLine(line, line.find_first_not_of(static_cast<char>(kSpace)));
}

}  // namespace tavo
