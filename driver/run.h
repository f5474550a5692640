// The program driver: the usage screen, the same-file refusal, the banner and the "Processing"
// line, the run on one thread or on several, and ReportError, the one way a run ends on a
// failure.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "driver/pipeline.h"
#include "driver/run_state.h"
#include "textio/console.h"
#include "textio/output_spool.h"

namespace tavo {

/// As many layout threads as pay on the CPUs this process may use, for the input opened.
inline constexpr int kWorkersForMachine = -1;

/// Runs the program on its parameters (parameter 1 onward, each unchanged) and gives the exit
/// status. All messages go to the console.
int RunTavo(std::span<const std::string_view> parameters);

/// Opens the input, takes all the memory the run needs, creates the output, formats every input
/// line into it and closes both, writing nothing to the console. Sets the counts, what a Ctrl-Z
/// left out, and on a failure the system's code for it, in `run`. Holds at most `spoolBudget`
/// bytes of output; lays out on `workers` threads (kWorkersForMachine: as many as pay) where it
/// can have them, in blocks of `chunkBytes` of input, and on one otherwise. Gives kExitOk or the
/// code of the failure that ended the run; without the memory the output is not touched.
int ConvertFile(RunState& run, std::size_t spoolBudget = kSpoolBudget,
                int workers = kWorkersForMachine, std::size_t chunkBytes = kChunkBytes);

/// Completes the open "Processing" line and writes the message for `code` (1, 2, 3 or 5), with
/// the system's reason behind it where it gave one, between empty lines (without them in a
/// quiet run). Gives `code` back as the exit status.
int ReportError(int code, const RunState& run);

/// The error report for a run that could not get its memory before it had its run state.
int ReportNoMemory();

}  // namespace tavo
