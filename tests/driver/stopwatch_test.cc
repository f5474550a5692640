/*
 * Checks the closing report of a run: hundredths of a second formatted as seconds, the line built
 * from them, and the timer, which keeps its start and then the elapsed time in the same field,
 * `run.stopwatch`.
 */
#include "driver/stopwatch.h"

#include <gtest/gtest.h>

#include "textio/console.h"

namespace tavo {
namespace {

TEST(FormatSecondsTest, FieldOfFiveWithTwoDigitsOfHundredths) {
  // Short figures are padded to five columns and longer ones widen the field: 5 gives " 0.05",
  // 10'025 gives "100.25".
  const struct {
    std::int64_t hundredths;
    const char* seconds;
  } kCases[] = {
      {0, " 0.00"},       {5, " 0.05"},       {123, " 1.23"},          {1'234, "12.34"},
      {12'345, "123.45"}, {10'025, "100.25"}, {8'639'999, "86399.99"}, {987'654'321, "9876543.21"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ToString(FormatSeconds(c.hundredths)), c.seconds) << c.hundredths;
}

TEST(RunReportTest, CountedWideAndEndedByTwoLineEnds) {
  const std::string twoLineEnds =
      std::string(kSystemLineEnd) + std::string(kSystemLineEnd);
  EXPECT_EQ(ToString(RunReport(3, 0)), ", 3 lines in  0.00 seconds." + twoLineEnds);
  EXPECT_EQ(ToString(RunReport(65'536, 12'345)), ", 65536 lines in 123.45 seconds." + twoLineEnds);
}

TEST(StopTimerTest, GivesHundredthsSinceTheStartAndNeverANegativeFigure) {
  RunState run;
  StartTimer(run);
  run.stopwatch -= 6'000;  // as if the run had started a minute ago
  StopTimer(run);
  EXPECT_GE(run.stopwatch, 6'000);
  // Five minutes of slack for a slow machine.
  EXPECT_LT(run.stopwatch, 6'000 + 30'000);

  // StopTimer left the elapsed time here, so a new start must be stored first.
  run.stopwatch = platform::MonotonicHundredths() + 6'000;  // a start that lies ahead
  StopTimer(run);
  EXPECT_EQ(run.stopwatch, 0);
}

}  // namespace
}  // namespace tavo
