// The main loop over the lines of one block of input, the same on one thread, on each worker of
// tavo's pipeline and in tavo-view: one pass per line, each line laid out with the one after it
// as its look-ahead, straight into the spool's buffer.
#pragma once

#include "format/commands.h"
#include "format/format_state.h"
#include "format/layout.h"
#include "textio/line_counts.h"
#include "textio/line_source.h"
#include "textio/output_spool.h"

namespace tavo {

/// Lays out the block's own lines into `spool` under `format`, which the lines' commands change,
/// and counts them into `counts`, from 0. `flush(blockEnds)` writes the held output or passes it
/// on, and gives its platform::IoResult: it is called whenever less room than one longest line
/// is left, and after the block's last line with `blockEnds` set. Fails when a flush fails.
template <typename Flush>
[[nodiscard]] platform::IoResult FormatBlock(const LineBlock& block, FormatState& format,
                                             LineSpool& spool, LineCounts& counts, Flush flush) {
  LineCounts own;
  LineWalker walker = WalkLines(block);
  for (;;) {
    ++own.lineCount;
    const BlockLine& line = walker.current;
    const LaidOutLine laidOut =
        LayoutLine(line.text, walker.ahead.text.length == 0, format, NextLineSlot(spool));
    if (line.cut || laidOut.lostText) [[unlikely]] {
      if (own.cutLines++ == 0) own.firstCutLine = own.lineCount;
    }
    const bool full = !laidOut.commandOnly && !HoldLine(spool, laidOut.length);
    const bool blockEnds = walker.lastOwn;
    if (blockEnds) counts = own;
    if (full || blockEnds) {
      if (const platform::IoResult flushed = flush(blockEnds); !flushed || blockEnds) {
        return flushed;
      }
    }
    (void)NextLine(walker);
  }
}

/// The settings that the block's own lines name, the last of each, found without laying them out:
/// only a line with a caret in front of a command letter can change them. Apply gives the
/// settings in force after the block from those at its first line, whatever they are.
LineCommands SettingsOfBlock(const LineBlock& block);

}  // namespace tavo
