// The viewer's run: its command line, the help and version texts, the input read line by line,
// or formatted as tavo formats it, and rendered into a buffer of the standard output, the pager
// that output goes through on a terminal, and every way the run ends, with its message on
// standard error and its exit status.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "format/format_state.h"
#include "textio/line_counts.h"
#include "textio/line_source.h"
#include "textio/output_spool.h"
#include "textio/platform.h"
#include "view/render.h"

namespace tavo {

/// Bytes of rendered text held before they are written: as many as tavo holds, written in bursts
/// of the most multiples of kWriteAlignment that leave room for a longest line. Writes of a
/// block's output each (128 KiB of input) took the system 1.5x the time of these.
inline constexpr std::size_t kViewBufferSize = kSpoolBudget;

/// The formatted lines --format holds before it renders them: some two hundred lines at a time, as
/// they are rendered at once and written with the rest of the output (4 and 64 KiB measured the
/// same).
inline constexpr std::size_t kFormatSpoolBudget = 16 * 1024;

/// The rendered text waiting to be written to the standard output.
struct ViewOutput {
  platform::Memory<char> storage;  // kViewBufferSize bytes
  std::size_t used = 0;
  bool flushEachLine = false;   // a terminal shows each line as soon as it is read
  bool flushEachBlock = false;  // a pager shows each block's lines as soon as they are read
};

/// Renders every line of the open input into `output`, reading it a block of `buffer` at a time
/// and writing the output as it fills, after each block with `flushEachBlock`, after each line
/// with `flushEachLine`, and at the end. The lines are those tavo formats: cut, trimmed, the input
/// ending at a Ctrl-Z; an empty input has none. Fails when reading or writing fails.
[[nodiscard]] platform::IoResult ShowLines(LineSource& source, BlockBuffer& buffer,
                                           const LineRenderer& renderer, ViewOutput& output);

/// As ShowLines, but shows the lines that tavo makes of the input under `format` (which the lines'
/// commands change): laid out into `spool` (reserved with kFormatSpoolBudget), then read back and
/// rendered as ShowLines renders the lines that tavo's output would give it. Counts the lines into
/// `counts` for the warnings.
[[nodiscard]] platform::IoResult ShowFormatted(LineSource& source, BlockBuffer& buffer,
                                               FormatState format, LineSpool& spool,
                                               LineCounts& counts, const LineRenderer& renderer,
                                               ViewOutput& output);

/// Runs the viewer on its parameters (parameter 1 onward, each unchanged) and gives the exit
/// status.
int RunView(std::span<const std::string_view> parameters);

/// The report of a run that ran out of memory where it did not expect to; gives its status.
int ReportViewNoMemory();

}  // namespace tavo
