/*
 * Times a run and words its closing report. One field of the run state holds first the start
 * reading and then the elapsed time, so StopTimer must run once, after StartTimer and before the
 * value is reported.
 */
#include "driver/stopwatch.h"

#include <algorithm>
#include <string_view>

#include "driver/messages.h"
#include "textio/platform.h"
#include "textutil/text_to_number.h"

namespace tavo {

void StartTimer(RunState& run) { run.stopwatch = platform::MonotonicHundredths(); }

void StopTimer(RunState& run) {
  run.stopwatch = std::max<std::int64_t>(platform::MonotonicHundredths() - run.stopwatch, 0);
}

ShortString FormatSeconds(std::int64_t hundredths) {
  constexpr std::uint8_t kField = 5;
  const auto elapsed = static_cast<std::uint64_t>(std::max<std::int64_t>(hundredths, 0));
  const std::uint64_t fraction = elapsed % 100;
  // The point brings the zero that a fraction below ten lacks: 1205 splits into 12 and 5 and gives
  // "12.05".
  ShortString seconds = Concat(NumberToText(elapsed / 100), MakeShort(fraction < 10 ? ".0" : "."));
  seconds = Concat(seconds, NumberToText(fraction));
  if (seconds.length < kField) {
    ShortString field;
    // "0.05" has four characters, so one space goes in front.
    PadSpaces(field, field, static_cast<std::uint8_t>(kField - seconds.length));
    seconds = Concat(field, seconds);
  }
  return seconds;
}

ShortString RunReport(std::uint64_t lineCount, std::int64_t hundredths) {
  ShortString report = MakeShort(kReportStart);
  for (const ShortString& piece :
       {NumberToText(lineCount), MakeShort(kReportLines), FormatSeconds(hundredths),
        MakeShort(kReportSeconds), MakeShort(kSystemLineEnd), MakeShort(kSystemLineEnd)}) {
    report = Concat(report, piece);
  }
  return report;
}

}  // namespace tavo
