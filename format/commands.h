// Embedded commands: finds the caret commands ^F ^O ^X ^T ^J ^S of one line, applies them to
// the FormatState and removes them from the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/format_state.h"
#include "textutil/short_string.h"

namespace tavo {

/// Number of carets standing directly in front of `position` of `text` (0 at position 1).
/// A caret sequence counts as a command only when this is even.
std::uint8_t CaretsBefore(std::uint8_t position, const ShortString& text);

/// The index of the first caret in bytes[0, size) followed within those bytes by the letter of a
/// command that changes the settings of the lines after its own (^F ^O ^T ^S, in either case),
/// or `size` when there is none. A line without such a caret leaves the settings as they were.
std::size_t FindSettingCaret(const unsigned char* bytes, std::size_t size);

/// Clears the per-line flags, then carries out and deletes the first occurrence of each command
/// in the fixed order F, O, X, T, J, S. Malformed commands change only what their rules say.
void ProcessCommands(ShortString& line, FormatState& format);

}  // namespace tavo
