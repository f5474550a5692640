// Embedded commands: the one parser of the caret commands ^F ^O ^X ^T ^J ^S. It takes a line's
// commands out of the line and gives them as a value; Apply carries that value into the settings
// of the lines that follow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "format/format_state.h"
#include "textutil/chars.h"
#include "textutil/mark_kernel.h"
#include "textutil/short_string.h"

namespace tavo {

/// What the commands of one line ask for. A setting is present only where the line sets it.
struct LineCommands {
  std::optional<bool> justifyOn;           // ^F off, ^O on; ^O is examined after ^F
  std::optional<JustifyType> justifyType;  // ^T with a strategy letter
  std::optional<std::uint8_t> width;       // ^SnnnJ
  std::optional<std::uint8_t> margin;      // ^SnnnM
  bool commandOnly = false;                // ^X: the line yields no output line
  bool lineNoJustify = false;              // ^J: the line is not justified
};

/// Number of carets standing directly in front of `position` of `text` (0 at position 1).
/// A caret sequence counts as a command only when this is even.
std::uint8_t CaretsBefore(std::uint8_t position, const ShortString& text);

/// Takes the first occurrence of each command, in the fixed order F, O, X, T, J, S, each searched
/// in the line as the ones before left it; removes from `line` those that count (their caret
/// unescaped) and gives what they ask for. Malformed commands change only what their rules say.
LineCommands ParseCommands(ShortString& line);

/// The settings in force after a line with `commands`: each setting the line names replaces the
/// one before, the rest carry on.
FormatState Apply(FormatState settings, const LineCommands& commands);

/// The settings that `earlier` and then `later` name: each that `later` names, and the others
/// that `earlier` names. Apply(settings, Then(earlier, later)) is Apply(Apply(settings, earlier),
/// later). The line's own effects (commandOnly, lineNoJustify) are left out.
LineCommands Then(const LineCommands& earlier, const LineCommands& later);

/// The index of the first caret among bytes [from, to) at `bytes`, marked (textutil/mark_kernel)
/// at `marks`, that stands directly in front of the letter of a command (IsCommandLetter) within
/// them, or `to`. A line without one holds no command: ParseCommands would find nothing in it and
/// change nothing, so it need not be called.
std::size_t FindCommandCaret(const unsigned char* bytes, const MarkWord* marks, std::size_t from,
                             std::size_t to);

namespace commands_detail {

enum class Effect : std::uint8_t {
  kJustifyOff,
  kJustifyOn,
  kCommandOnly,
  kJustifyType,
  kLineNoJustify,
  kSetting,
};

struct Command {
  unsigned char letter;  // the capital; the lower case counts as well
  Effect effect;
};

// Every command, in the order a line's commands are examined.
inline constexpr Command kCommands[] = {
    {'F', Effect::kJustifyOff},  {'O', Effect::kJustifyOn},     {'X', Effect::kCommandOnly},
    {'T', Effect::kJustifyType}, {'J', Effect::kLineNoJustify}, {'S', Effect::kSetting},
};
inline constexpr int kCommandCount = static_cast<int>(std::size(kCommands));

// The command each byte names as a letter, in either case; kCommandCount for any other byte.
inline constexpr std::array<std::uint8_t, 256> kCommandOfByte = [] {
  std::array<std::uint8_t, 256> commands{};
  commands.fill(kCommandCount);
  for (int k = 0; k < kCommandCount; ++k) {
    commands[kCommands[k].letter] = static_cast<std::uint8_t>(k);
    commands[LowerChar(kCommands[k].letter)] = static_cast<std::uint8_t>(k);
  }
  return commands;
}();

}  // namespace commands_detail

/// Whether `byte` is the letter of a command, in either case.
inline bool IsCommandLetter(unsigned char byte) {
  return commands_detail::kCommandOfByte[byte] < commands_detail::kCommandCount;
}

}  // namespace tavo
