// Line layout: decides what the output receives for one input line, after its embedded
// commands: nothing, a directive moved to column 1, or an ordinary line, justified inside a
// paragraph and given the left margin when it is not empty.
#pragma once

#include <cstddef>
#include <optional>

#include "format/format_state.h"
#include "textutil/short_string.h"

namespace tavo {

/// An output line written by LayoutLine.
struct LaidOutLine {
  std::size_t length;
  bool lostText;  // a character other than a space did not fit in the 255 of an output line
};

/// Lays out `currentLine` (changed in place by its commands) into `out`, which has room for 255
/// characters, and gives the output line, or nothing for a command-only line. Only the emptiness
/// of `nextLine`, as read, is used: a line followed by a non-empty line is inside a paragraph.
std::optional<LaidOutLine> LayoutLine(ShortString& currentLine, const ShortString& nextLine,
                                      FormatState& format, unsigned char* out);

}  // namespace tavo
