#include "format/commands.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>

#include "format/display_codes.h"
#include "textutil/chars.h"
#include "textutil/text_to_number.h"

namespace tavo {

namespace {

using commands_detail::Effect;
using commands_detail::kCommandCount;
using commands_detail::kCommands;

// A set of commands: bit k stands for kCommands[k].
using CommandSet = unsigned;
constexpr CommandSet kAllCommands = (1u << kCommandCount) - 1;

int CommandIndex(unsigned char byte) { return commands_detail::kCommandOfByte[byte]; }

bool NamesCommandIn(unsigned char byte, CommandSet set) {
  const int k = CommandIndex(byte);
  return k < kCommandCount && (set >> k & 1) != 0;
}

// The index of the first caret in bytes[0, size) followed within them by the letter of a command
// in `set`, or `size`: the search within a line's text. A marked block is searched by its marks
// (FindCommandCaret below).
std::size_t FindCommandCaret(const unsigned char* bytes, std::size_t size, CommandSet set) {
  if (size < 2) return size;
  // From caret to caret with the library's vector search.
  const unsigned char* const last = bytes + size - 1;
  for (const unsigned char* at = bytes;; ++at) {
    at = static_cast<const unsigned char*>(
        std::memchr(at, kCaret, static_cast<std::size_t>(last - at)));
    if (at == nullptr) return size;
    if (NamesCommandIn(at[1], set)) return static_cast<std::size_t>(at - bytes);
  }
}

// The commands a line holds, found in one scan: the carets followed by a command letter.
CommandSet CommandsIn(const ShortString& line) {
  CommandSet present = 0;
  const unsigned char* const chars = line.chars.data();
  for (std::size_t from = 0;;) {
    const std::size_t at = from + FindCommandCaret(chars + from, line.length - from, kAllCommands);
    if (at >= line.length) return present;
    present |= 1u << CommandIndex(chars[at + 1]);
    from = at + 1;
  }
}

// The position of the caret of the first occurrence of command `k` in the line, or 0 when there
// is none or that first occurrence is escaped: a later one never counts.
int FindCommand(int k, const ShortString& line) {
  const std::size_t at = FindCommandCaret(line.chars.data(), line.length, 1u << k);
  if (at >= line.length) return 0;
  const int p = static_cast<int>(at) + 1;
  return CaretsBefore(static_cast<std::uint8_t>(p), line) % 2 == 0 ? p : 0;
}

// ^S at `p`, a number text, then J (width) or M (margin), the first of the two letters behind
// the ^S naming the setting. Without either letter the ^S stays in the line as text.
void TakeSetting(ShortString& line, int p, LineCommands& commands) {
  ShortString upper;
  UpperCopy(line, upper);
  const std::string_view rest = View(upper).substr(static_cast<std::size_t>(p) + 1);
  const std::size_t letter = rest.find_first_of("JM");
  if (letter == std::string_view::npos) return;
  const std::int32_t n = TextToNumber(MakeShort(rest.substr(0, letter)));
  if (n >= 0 && n <= kMaxSetting) {
    (rest[letter] == 'J' ? commands.width : commands.margin) = static_cast<std::uint8_t>(n);
  }
  Delete(line, p, 2 + static_cast<int>(letter) + 1);
}

}  // namespace

std::uint8_t CaretsBefore(std::uint8_t position, const ShortString& text) {
  std::uint8_t count = 0;
  for (int i = position - 1; i >= 1 && CharAt(text, i) == kCaret; --i) {
    ++count;
  }
  return count;
}

LineCommands ParseCommands(ShortString& line) {
  LineCommands commands;
  const CommandSet present = CommandsIn(line);
  // A command taken out of the line can bring carets together, so each search runs on the line
  // as the commands before it have left it; a command the scan did not find cannot come up.
  for (int k = 0; k < kCommandCount; ++k) {
    if ((present >> k & 1) == 0) continue;
    const int p = FindCommand(k, line);
    if (p == 0) continue;
    switch (kCommands[k].effect) {
      case Effect::kJustifyOff:
        commands.justifyOn = false;
        break;
      case Effect::kJustifyOn:
        commands.justifyOn = true;
        break;
      case Effect::kCommandOnly:
        commands.commandOnly = true;
        break;
      case Effect::kJustifyType:
        // The strategy letter goes with the command; past the end CharAt gives 0, no strategy.
        if (const std::optional<JustifyType> type =
                JustifyTypeForLetter(UpperChar(CharAt(line, p + 2)))) {
          commands.justifyType = *type;
        }
        Delete(line, p, 3);
        continue;
      case Effect::kLineNoJustify:
        commands.lineNoJustify = true;
        break;
      case Effect::kSetting:
        TakeSetting(line, p, commands);
        continue;
    }
    Delete(line, p, 2);
  }
  return commands;
}

FormatState Apply(FormatState settings, const LineCommands& commands) {
  if (commands.justifyOn) settings.justifyOn = *commands.justifyOn;
  if (commands.justifyType) settings.justifyType = *commands.justifyType;
  if (commands.width) settings.width = *commands.width;
  if (commands.margin) settings.margin = *commands.margin;
  return settings;
}

LineCommands Then(const LineCommands& earlier, const LineCommands& later) {
  LineCommands both;
  both.justifyOn = later.justifyOn ? later.justifyOn : earlier.justifyOn;
  both.justifyType = later.justifyType ? later.justifyType : earlier.justifyType;
  both.width = later.width ? later.width : earlier.width;
  both.margin = later.margin ? later.margin : earlier.margin;
  return both;
}

std::size_t FindCommandCaret(const unsigned char* bytes, const MarkWord* marks, std::size_t from,
                             std::size_t to) {
  // A block has a caret every few dozen bytes, few of them commands: the carets of 64 bytes at
  // once from their marks, then the letter behind each. (The command letters of 64 bytes found
  // at once, sixteen at a time, cost as much.)
  for (std::size_t at = from; at + 1 < to; at += kMarkWordBits) {
    std::uint64_t carets = MarksFrom(marks, at, kCaretMarks) & LowBits(to - 1 - at);
    for (; carets != 0; carets &= carets - 1) {
      const std::size_t caret = at + static_cast<std::size_t>(std::countr_zero(carets));
      if (IsCommandLetter(bytes[caret + 1])) return caret;
    }
  }
  return to;
}

}  // namespace tavo
