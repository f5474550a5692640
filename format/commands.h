// Embedded commands: finds the caret commands ^F ^O ^X ^T ^J ^S of one line, applies them to
// the FormatState and removes them from the line.
#pragma once

#include <cstdint>

#include "format/format_state.h"
#include "textutil/short_string.h"

namespace tavo {

/// Number of carets standing directly in front of `position` of `text` (0 at position 1).
/// A caret sequence counts as a command only when this is even.
std::uint8_t CaretsBefore(std::uint8_t position, const ShortString& text);

/// Whether `letter` behind a caret may make a command (in either case): a line with no such
/// caret holds no command.
bool IsCommandLetter(unsigned char letter);

/// Clears the per-line flags, then carries out and deletes the first occurrence of each command
/// in the fixed order F, O, X, T, J, S. Malformed commands change only what their rules say.
void ProcessCommands(ShortString& line, FormatState& format);

}  // namespace tavo
