// The main loop over the lines of one block of input, the same on one thread, on each worker of
// tavo's pipeline and in tavo-view: one pass per line, each line laid out with the one after it
// as its look-ahead, straight into the spool's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "format/format_state.h"
#include "format/layout.h"
#include "textio/line_counts.h"
#include "textio/line_source.h"
#include "textio/output_spool.h"
#include "textutil/short_string.h"

namespace tavo {

/// Lays out the block's own lines into `spool` under `format`, which the lines' commands change,
/// and counts them into `counts`, from 0. `flush(blockEnds)` writes the held output or passes it
/// on, and gives its platform::IoResult: it is called whenever less room than one longest line
/// is left, and after the block's last line with `blockEnds` set. Fails when a flush fails.
template <typename Flush>
[[nodiscard]] platform::IoResult FormatBlock(const LineBlock& block, FormatState& format,
                                             LineSpool& spool, LineCounts& counts, Flush flush) {
  // The current line and the look-ahead change places from pass to pass; no line is copied.
  struct Taken {
    ShortString line;
    bool cut = false;  // lost a character other than a space to the 255 of the input line
  };
  std::array<Taken, 2> slots;
  Taken* current = &slots[0];
  Taken* next = &slots[1];
  std::size_t position = 0;
  LineCounts own;
  next->cut = TakeLine(block, position, next->line);  // the first line, even of an empty input
  for (;;) {
    ++own.lineCount;
    std::swap(current, next);
    // The last own line of a block is followed by its look-ahead, or by the end of the input.
    const bool blockEnds = !OwnLineAt(block, position);
    if (blockEnds && block.last) {
      next->line.length = 0;
    } else {
      next->cut = TakeLine(block, position, next->line);
    }
    const std::optional<LaidOutLine> laidOut =
        LayoutLine(current->line, next->line, format, NextLineSlot(spool));
    if (current->cut || (laidOut && laidOut->lostText)) {
      if (own.cutLines++ == 0) own.firstCutLine = own.lineCount;
    }
    const bool full = laidOut && !HoldLine(spool, laidOut->length);
    if (blockEnds) counts = own;
    if (full || blockEnds) {
      if (const platform::IoResult flushed = flush(blockEnds); !flushed || blockEnds) {
        return flushed;
      }
    }
  }
}

}  // namespace tavo
