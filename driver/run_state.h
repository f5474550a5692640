// The run state: the one record the driver keeps for a whole run, shared with the reader (which
// alone writes currentLine, nextLine and endOfInput) and the formatter (through `format`).
#pragma once

#include <cstdint>
#include <string>

#include "format/format_state.h"
#include "textutil/short_string.h"

namespace tavo {

struct RunState {
  std::string inputName;        // parameter 1 as typed, whole
  std::string outputName;       // parameter 2 as typed, whole
  std::uint64_t lineCount = 0;  // passes of the main loop so far
  bool endOfInput = false;
  ShortString currentLine;
  ShortString nextLine;  // the look-ahead line
  FormatState format;
  std::int64_t stopwatch = 0;  // start time, then elapsed time, in hundredths of a second
};

}  // namespace tavo
