#include "driver/options.h"

#include "format/options.h"

namespace tavo {

namespace {

// The parameters that name the input and the output, in front of the option text.
constexpr std::size_t kNameParameters = 2;

}  // namespace

void ParseOptions(std::span<const std::string_view> parameters, RunState& run) {
  run.inputName = parameters.size() > 0 ? parameters[0] : std::string_view();
  run.outputName = parameters.size() > 1 ? parameters[1] : std::string_view();
  const RunOptions options =
      ParseRunOptions(parameters.subspan(std::min(parameters.size(), kNameParameters)));
  run.format = options.format;
  run.quiet = options.quiet;
  run.notes = options.notes;
}

}  // namespace tavo
