// The platform calls that both systems make alike, through the standard library.
#include "textio/platform.h"

#include <chrono>

namespace tavo::platform {

std::int64_t MonotonicHundredths() {
  // steady_clock rests on CLOCK_MONOTONIC on Linux, on QueryPerformanceCounter on MinGW-w64.
  using Hundredths = std::chrono::duration<std::int64_t, std::centi>;
  return std::chrono::duration_cast<Hundredths>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavo::platform
