// The visible width of a line and directive lines: how many stored characters of a line take no
// column on screen (display codes and the doubled caret), and whether a line is a directive.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/commands.h"
#include "format/display_codes.h"
#include "textutil/mark_kernel.h"

namespace tavo {

/// Characters hidden by display codes: '^^' 1, '^C' 3, '^A' 4, '^B' '^N' '^R' '^U' 2 (letters in
/// either case), any other pair 0; pairs are taken left to right. Counted wide: a line of
/// nothing but '^A' pairs gives its full count, well above 255.
int HiddenWidth(std::string_view text);

/// What the carets of a line tell its layout, read in one walk over them.
struct LineCarets {
  bool command = false;  // a caret stands directly in front of a command letter
  int hidden = 0;        // HiddenWidth of the line
};

namespace visible_width_detail {

// What a caret followed by each byte tells, in one lookup: the characters the pair hides, and
// kNamesCommand when the byte is the letter of a command.
inline constexpr std::uint8_t kNamesCommand = 0x80;
inline constexpr std::uint8_t kHiddenBits = 0x7f;
inline constexpr std::array<std::uint8_t, 256> kCaretPairOf = [] {
  std::array<std::uint8_t, 256> pairs{};
  for (std::size_t byte = 0; byte < pairs.size(); ++byte) {
    const int hidden = display_codes_detail::kHiddenByCode[static_cast<std::size_t>(
        display_codes_detail::kPairCodes[byte])];
    const bool command = commands_detail::kCommandOfByte[byte] < commands_detail::kCommandCount;
    pairs[byte] = static_cast<std::uint8_t>(hidden | (command ? kNamesCommand : 0));
  }
  return pairs;
}();

}  // namespace visible_width_detail

/// The carets of a line with its marks, which tell where its carets are. Inline: every line is
/// read so.
inline LineCarets ReadCarets(const MarkedText& line) {
  // The carets' marks a word at a time, each caret with the character behind it; a caret at the
  // last character has none. A caret that is the second of a pair starts none (FindCaretPair's
  // walk), yet it too can stand in front of a command letter.
  using visible_width_detail::kCaretPairOf;
  std::uint8_t seen = 0;
  int hidden = 0;
  // Where the next pair may start, counted from the word's first byte.
  std::int64_t pairsFrom = 0;
  for (std::size_t at = 0; at + 1 < line.length; at += kMarkWordBits) {
    std::uint64_t bits =
        MarksFrom(line.marks, line.at + at, kCaretMarks) & LowBits(line.length - 1 - at);
    const unsigned char* const behind = line.text + at + 1;
    for (; bits != 0; bits &= bits - 1) {
      const auto caret = static_cast<std::int64_t>(std::countr_zero(bits));
      const std::uint8_t pair = kCaretPairOf[behind[caret]];
      seen |= pair;
      if (caret >= pairsFrom) {
        hidden += pair & visible_width_detail::kHiddenBits;
        pairsFrom = caret + static_cast<std::int64_t>(kPairLength);
      }
    }
    pairsFrom -= static_cast<std::int64_t>(kMarkWordBits);
  }
  return {(seen & visible_width_detail::kNamesCommand) != 0, hidden};
}

/// The first character of a directive line that is not a space.
inline constexpr char kDirectiveMark = '!';

/// True when the first character that is not a space (code 32), at `indent`, is kDirectiveMark.
inline bool IsDirectiveLine(std::string_view line, std::size_t indent) {
  return indent < line.size() && line[indent] == kDirectiveMark;
}

/// True when the first character that is not a space (code 32) is kDirectiveMark.
bool IsDirectiveLine(std::string_view line);

}  // namespace tavo
