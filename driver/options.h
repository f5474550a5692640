// tavo's command line: the two file names, then the option text of the run.
#pragma once

#include <span>
#include <string_view>

#include "driver/run_state.h"

namespace tavo {

/// `parameters` are the command-line parameters from parameter 1 on, each unchanged. Sets the
/// file names (whole, as typed) and, from the parameters behind them, the run's options: the
/// settings of `run.format`, `run.quiet`, and in `run.notes` what was passed over.
void ParseOptions(std::span<const std::string_view> parameters, RunState& run);

}  // namespace tavo
