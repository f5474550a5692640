// The main loop over the lines of one block of input, the same on one thread and on each
// worker of the pipeline: one pass per line, each line laid out with the one after it as its
// look-ahead, straight into the spool's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "format/format_state.h"
#include "format/layout.h"
#include "textio/line_source.h"
#include "textio/output_spool.h"
#include "textutil/short_string.h"

namespace tavo {

/// Lays out the block's own lines into `spool` under `format`, which the lines' commands change,
/// and counts them into `lineCount`. `flush(blockEnds)` writes the held output or passes it on,
/// and gives false when that fails: it is called whenever less room than one longest line is
/// left, and after the block's last line with `blockEnds` set. False when a flush fails.
template <typename Flush>
[[nodiscard]] bool FormatBlock(const LineBlock& block, FormatState& format, LineSpool& spool,
                               std::uint64_t& lineCount, Flush flush) {
  // The current line and the look-ahead change places from pass to pass; no line is copied.
  std::array<ShortString, 2> slots;
  ShortString* currentLine = &slots[0];
  ShortString* nextLine = &slots[1];
  std::size_t position = 0;
  std::uint64_t lines = 0;
  TakeLine(block, position, *nextLine);  // the first line, even of an empty input
  for (;;) {
    ++lines;
    std::swap(currentLine, nextLine);
    // The last own line of a block is followed by its look-ahead, or by the end of the input.
    const bool blockEnds = !OwnLineAt(block, position);
    const bool endOfInput = blockEnds && block.last;
    if (endOfInput) {
      nextLine->length = 0;
    } else {
      TakeLine(block, position, *nextLine);
    }
    const std::optional<std::size_t> length =
        LayoutLine(*currentLine, *nextLine, format, NextLineSlot(spool));
    const bool full = length && !HoldLine(spool, *length);
    if (blockEnds) lineCount += lines;
    if ((full || blockEnds) && !flush(blockEnds)) return false;
    if (blockEnds) return true;
  }
}

}  // namespace tavo
