#include "driver/stopwatch.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "driver/messages.h"
#include "textio/platform.h"

namespace tavo {

namespace {

// The decimal digits of `value`.
ShortString Decimal(std::uint64_t value) {
  ShortString digits;
  char* const first = reinterpret_cast<char*>(digits.chars.data());
  const std::to_chars_result end = std::to_chars(first, first + digits.chars.size(), value);
  digits.length = static_cast<std::uint8_t>(end.ptr - first);
  return digits;
}

}  // namespace

void StartTimer(RunState& run) { run.stopwatch = platform::MonotonicHundredths(); }

void StopTimer(RunState& run) {
  run.stopwatch = std::max<std::int64_t>(platform::MonotonicHundredths() - run.stopwatch, 0);
}

ShortString FormatSeconds(std::int64_t hundredths) {
  constexpr std::uint8_t kField = 5;
  const auto elapsed = static_cast<std::uint64_t>(std::max<std::int64_t>(hundredths, 0));
  const std::uint64_t fraction = elapsed % 100;
  ShortString seconds = Concat(Decimal(elapsed / 100), MakeShort(fraction < 10 ? ".0" : "."));
  seconds = Concat(seconds, Decimal(fraction));
  if (seconds.length < kField) {
    ShortString field;
    PadSpaces(field, field, static_cast<std::uint8_t>(kField - seconds.length));
    seconds = Concat(field, seconds);
  }
  return seconds;
}

ShortString RunReport(std::uint64_t lineCount, std::int64_t hundredths) {
  ShortString report = MakeShort(", ");
  for (const ShortString& piece :
       {Decimal(lineCount), MakeShort(" lines in "), FormatSeconds(hundredths),
        MakeShort(" seconds."), MakeShort(platform::kSystemLineEnd),
        MakeShort(platform::kSystemLineEnd)}) {
    report = Concat(report, piece);
  }
  return report;
}

}  // namespace tavo
