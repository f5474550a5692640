#include "driver/stopwatch.h"

#include <algorithm>

#include "driver/messages.h"
#include "textio/platform.h"

namespace tavo {

void StartTimer(RunState& run) { run.stopwatch = platform::MonotonicHundredths(); }

void StopTimer(RunState& run) {
  run.stopwatch = std::max<std::int64_t>(platform::MonotonicHundredths() - run.stopwatch, 0);
}

std::string FormatSeconds(std::int64_t hundredths) {
  const std::int64_t fraction = hundredths % 100;
  std::string seconds =
      std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
  constexpr std::size_t kField = 5;
  if (seconds.size() < kField) seconds.insert(0, kField - seconds.size(), ' ');
  return seconds;
}

std::string RunReport(std::uint64_t lineCount, std::int64_t hundredths) {
  return ", " + std::to_string(lineCount) + " lines in " + FormatSeconds(hundredths) + " seconds." +
         kLineEnd + kLineEnd;
}

void WriteRunReport(const RunState& run) {
  platform::WriteConsole(RunReport(run.lineCount, run.stopwatch));
}

}  // namespace tavo
