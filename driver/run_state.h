// The run state: the one record the driver keeps for a whole run: the file names, the settings
// the run starts with, what the options asked for beyond them, the counts and the stopwatch.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/format_state.h"
#include "format/options.h"
#include "textio/line_counts.h"
#include "textutil/short_string.h"

namespace tavo {

struct RunState {
  std::string_view inputName;   // parameter 1 as typed, whole
  std::string_view outputName;  // parameter 2 as typed, whole
  FormatState format;
  bool quiet = false;  // /Q: only errors, the refusal and warnings on the console
  OptionNotes notes;
  LineCounts counts;           // lines handled, and those cut
  CtrlZEnd ctrlZ;              // a Ctrl-Z that ended the input, and what lay behind it
  int systemError = 0;         // the system's code for the failure that ended the run, or 0
  std::int64_t stopwatch = 0;  // start time, then elapsed time, in hundredths of a second
};

}  // namespace tavo
