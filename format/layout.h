// Line layout: decides what the output receives for one input line, after its embedded
// commands: nothing, a directive moved to column 1, or an ordinary line, justified inside a
// paragraph and given the left margin when it is not empty. A line comes with its marks and is
// copied only where its commands change it.
#pragma once

#include <cstddef>
#include <optional>

#include "format/format_state.h"
#include "textutil/mark_kernel.h"

namespace tavo {

/// An output line written by LayoutLine.
struct LaidOutLine {
  std::size_t length;
  bool lostText;  // a character other than a space did not fit in the 255 of an output line
};

/// Lays out `line` (an input line as read: at most 255 characters, no trailing space, with its
/// marks) into `out`, which has room for 255 characters and kLineSlack more, and gives the output
/// line, or nothing for a command-only line. The line's commands, if any, change `format` from
/// this line on. A line followed by a non-empty line (`nextLineEmpty` false: the next line as
/// read, before its own commands) is inside a paragraph.
std::optional<LaidOutLine> LayoutLine(const MarkedText& line, bool nextLineEmpty,
                                      FormatState& format, unsigned char* out);

}  // namespace tavo
