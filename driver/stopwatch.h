// Elapsed time and the run report that completes the open "Processing" line of a successful
// run: ", N lines in S seconds." The time comes from a monotonic clock, in hundredths.
#pragma once

#include <cstdint>

#include "driver/run_state.h"
#include "textutil/short_string.h"

namespace tavo {

/// Stores the clock reading in `run.stopwatch`.
void StartTimer(RunState& run);

/// Turns `run.stopwatch` into the hundredths elapsed since StartTimer (never negative).
void StopTimer(RunState& run);

/// Whole seconds, a point and two digits of hundredths, right-aligned in a field of 5 and
/// written in full when longer: 5 gives " 0.05", 12345 gives "123.45".
ShortString FormatSeconds(std::int64_t hundredths);

/// ", " count " lines in " seconds " seconds." and two line ends.
ShortString RunReport(std::uint64_t lineCount, std::int64_t hundredths);

}  // namespace tavo
