// The run state: the one record the driver keeps for a whole run: the file names, the settings
// the run starts with, the line count and the stopwatch.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/format_state.h"

namespace tavo {

struct RunState {
  std::string_view inputName;   // parameter 1 as typed, whole
  std::string_view outputName;  // parameter 2 as typed, whole
  std::uint64_t lineCount = 0;  // input lines handled
  FormatState format;
  std::int64_t stopwatch = 0;  // start time, then elapsed time, in hundredths of a second
};

}  // namespace tavo
