// The run state: the one record the driver keeps for a whole run, shared with the reader (which
// alone writes currentLine, nextLine and endOfInput) and the formatter (through `format`).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "format/format_state.h"
#include "textutil/short_string.h"

namespace tavo {

struct RunState {
  RunState() = default;
  // currentLine and nextLine point into the state's own line slots.
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  std::string inputName;        // parameter 1 as typed, whole
  std::string outputName;       // parameter 2 as typed, whole
  std::uint64_t lineCount = 0;  // passes of the main loop so far
  bool endOfInput = false;
  // The line of the current pass and the look-ahead line: the reader makes them change places
  // from pass to pass instead of copying a line.
  std::array<ShortString, 2> lineSlots;
  ShortString* currentLine = &lineSlots[0];
  ShortString* nextLine = &lineSlots[1];
  FormatState format;
  std::int64_t stopwatch = 0;  // start time, then elapsed time, in hundredths of a second
};

}  // namespace tavo
