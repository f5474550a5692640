// Line layout: decides what the output receives for one input line, after its embedded
// commands: nothing, a directive moved to column 1, or an ordinary line, justified inside a
// paragraph and given the left margin when it is not empty.
#pragma once

#include <optional>

#include "format/format_state.h"
#include "textutil/short_string.h"

namespace tavo {

/// Lays out `currentLine` (changed in place by its commands). Only the emptiness of `nextLine`,
/// as read, is used: a line followed by a non-empty line is inside a paragraph. Gives no line
/// for a command-only line.
std::optional<ShortString> LayoutLine(ShortString& currentLine, const ShortString& nextLine,
                                      FormatState& format);

}  // namespace tavo
