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

LineCarets ReadCarets(const MarkedText& line) {
  // The carets' marks a word at a time, each caret with the character behind it; a caret at the
  // last character has none.
  LineCarets carets;
  std::size_t pairsFrom = 0;
  for (std::size_t at = 0; at + 1 < line.length; at += kMarkWordBits) {
    std::uint64_t bits =
        MarksFrom(line.marks, line.at + at, kCaretMarks) & LowBits(line.length - 1 - at);
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t caret = at + static_cast<std::size_t>(std::countr_zero(bits));
      const unsigned char next = line.text[caret + 1];
      carets.command = carets.command || IsCommandLetter(next);
      if (TakesPair(caret, line.length, pairsFrom)) {
        carets.hidden += HiddenByCode(CodeOfPair(static_cast<char>(next)));
      }
    }
  }
  return carets;
}

bool IsDirectiveLine(std::string_view line) {
  return IsDirectiveLine(line, line.find_first_not_of(static_cast<char>(kSpace)));
}

}  // namespace tavo
