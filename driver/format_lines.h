// The main loop over input lines, shared by the run on one thread and the chunk workers: one pass
// per line, the pass that finds the end still handling its line, each output line laid out
// straight into the spool's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "format/format_state.h"
#include "format/layout.h"
#include "textio/input_reader.h"
#include "textio/output_spool.h"
#include "textutil/short_string.h"

namespace tavo {

/// Read to the end of the input.
inline constexpr std::size_t kNoStop = std::numeric_limits<std::size_t>::max();

/// Lays out the lines of `reader`, from its position on, into `spool` under `format`, and counts
/// them into `lineCount`: every line up to the end of the input, or, on a memory input, those that
/// start before index `stopAt` (the line that starts there is read only as the look-ahead).
/// `flush(last)` writes the held output, or passes it on, and gives false when that fails; it is
/// called whenever less room than one longest line is left, and after the last line with `last`
/// set. False when reading or writing fails.
template <typename Flush>
[[nodiscard]] bool FormatLines(InputReader& reader, std::size_t stopAt, FormatState& format,
                               LineSpool& spool, std::uint64_t& lineCount, Flush flush) {
  // The current line and the look-ahead change places from pass to pass; no line is copied.
  std::array<ShortString, 2> slots;
  ShortString* currentLine = &slots[0];
  ShortString* nextLine = &slots[1];
  bool endOfInput = false;
  if (!ReadFirstLine(reader, *nextLine)) return false;
  for (;;) {
    ++lineCount;
    const std::size_t nextStart = reader.position;
    if (!AdvanceLine(reader, currentLine, nextLine, endOfInput)) return false;
    const std::optional<std::size_t> length =
        LayoutLine(*currentLine, *nextLine, format, NextLineSlot(spool));
    const bool full = length && !HoldLine(spool, *length);
    const bool last = endOfInput || nextStart >= stopAt;
    if ((full || last) && !flush(last)) return false;
    if (last) return true;
  }
}

}  // namespace tavo
