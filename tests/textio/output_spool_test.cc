/*
 * Checks that lines given to a LineSpool reach the output file complete, in order and each ended
 * by CR LF, whether they are written at the end of input, in bursts when room runs low, or by the
 * close. A typical test reserves the spool, opens an output, passes lines through the SpoolLine
 * helpers, closes the output and compares the file's bytes with Expected. The helpers keep the
 * order the spool needs: text at the slot, then HoldLine, then FlushSpool when a write is due. The
 * failure tests use /dev/full and paths that cannot be opened as files.
 */
#include "textio/output_spool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "support/system.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::ReadBytes;
using testing::ScopedTempDir;

std::string Expected(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A line handed to the spool as the formatting loop does: written at the slot and held, and all
// held output written once the room left is below one longest line or the input ends.
platform::IoResult SpoolLine(LineSpool& spool, std::size_t length, bool endOfInput) {
  // HoldLine comes first even for the last line, so that the flush below covers that line too.
  const bool roomForAnother = HoldLine(spool, length);
  return roomForAnother && !endOfInput ? platform::IoResult{} : FlushSpool(spool);
}

platform::IoResult SpoolLine(LineSpool& spool, const ShortString& text, bool endOfInput) {
  // Only the text goes to the slot. The line end is added when the line is held, so a line takes
  // its length + 2 bytes of the budget.
  std::copy_n(text.chars.data(), text.length, NextLineSlot(spool));
  return SpoolLine(spool, text.length, endOfInput);
}

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back("line " + std::to_string(i) + std::string(i % 40, '.'));
  return lines;
}

TEST(SpoolLineTest, HoldsLinesUntilEndOfInputThenWritesThemInOrder) {
  ScopedTempDir dir;
  LineSpool spool;
  ASSERT_TRUE(ReserveSpool(spool));
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  ASSERT_TRUE(SpoolLine(spool, MakeShort("first"), false));
  ASSERT_TRUE(SpoolLine(spool, MakeShort(""), false));
  EXPECT_EQ(spool.used, 9u);
  EXPECT_EQ(ReadBytes(dir.Path("out")), "");  // nothing handed to the file yet
  ASSERT_TRUE(SpoolLine(spool, MakeShort(std::string(255, 'w')), true));
  EXPECT_EQ(spool.used, 0u);
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected({"first", "", std::string(255, 'w')}));
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected({"first", "", std::string(255, 'w')}));
}

TEST(SpoolLineTest, SmallBudgetWritesInBurstsWithoutTrace) {
  ScopedTempDir dir;
  LineSpool spool;
  // At most 20 bytes can stay held. The first three lines take 8, 9 and 10 bytes: 17 are held
  // after the second, and the third brings 27, so a burst is due.
  const std::size_t budget = kLargestSpooledLine + 20;
  ASSERT_TRUE(ReserveSpool(spool, budget));
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  const std::vector<std::string> lines = NumberedLines(1000);
  int bursts = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(SpoolLine(spool, MakeShort(lines[i]), i + 1 == lines.size()));
    // After every line either a longest line still fits or everything was written.
    ASSERT_GE(budget - spool.used, kLargestSpooledLine);
    if (spool.used == 0) ++bursts;
  }
  EXPECT_GT(bursts, 50);
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected(lines));
}

TEST(SpoolLineTest, LineWrittenInPlaceAtTheSlot) {
  ScopedTempDir dir;
  LineSpool spool;
  ASSERT_TRUE(ReserveSpool(spool));
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  for (const char* text : {"abc", "", "de"}) {
    const std::string line(text);
    // The slot is asked for again for each line, because holding a line moves it behind that line.
    std::copy(line.begin(), line.end(), NextLineSlot(spool));
    ASSERT_TRUE(SpoolLine(spool, line.size(), false));
  }
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), "abc\r\n\r\nde\r\n");
}

TEST(CloseOutputTest, WritesWhatACommandOnlyLastLineLeftHeld) {
  ScopedTempDir dir;
  LineSpool spool;
  ASSERT_TRUE(ReserveSpool(spool));
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  const std::vector<std::string> lines = NumberedLines(5);
  // The five lines take 50 bytes and none is marked as the end of input, so writing them is left
  // to CloseOutput.
  for (const std::string& line : lines) ASSERT_TRUE(SpoolLine(spool, MakeShort(line), false));
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected(lines));
}

TEST(CloseOutputTest, EmptiesAnExistingLongerFile) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.Path("out"), std::string(5000, 'o'));
  LineSpool spool;
  ASSERT_TRUE(ReserveSpool(spool));
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  ASSERT_TRUE(SpoolLine(spool, MakeShort("new"), true));
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), "new\r\n");
}

TEST(SpoolFailureTest, FullDiskFailsAtTheBurstOrAtClose) {
  // /dev/full refuses every write.
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /dev/full";
  LineSpool last;
  ASSERT_TRUE(ReserveSpool(last));
  ASSERT_TRUE(OpenOutput(last, "/dev/full"));
  EXPECT_FALSE(SpoolLine(last, MakeShort("short"), true));
  AbandonOutput(last);

  LineSpool held;
  ASSERT_TRUE(ReserveSpool(held));
  ASSERT_TRUE(OpenOutput(held, "/dev/full"));
  ASSERT_TRUE(SpoolLine(held, MakeShort("held until the close"), false));
  EXPECT_FALSE(CloseOutput(held));

  LineSpool large;
  ASSERT_TRUE(ReserveSpool(large));
  ASSERT_TRUE(OpenOutput(large, "/dev/full"));
  bool ok = true;
  int lines = 0;
  // The increment also runs after the line that fails, so the count includes it. The limit of
  // 10'000 ends the loop if no write fails.
  for (; lines < 10'000 && ok; ++lines) {
    ok = static_cast<bool>(SpoolLine(large, MakeShort(std::string(200, 'f')), false));
  }
  // Each line takes 200 + 2 bytes. The burst is due at the first n for which n * 202 exceeds
  // kSpoolBudget - kLargestSpooledLine, which is the rounded-down quotient plus one.
  EXPECT_FALSE(ok);
  // The burst came when the budget was nearly used up, not before.
  EXPECT_EQ(lines, static_cast<int>((kSpoolBudget - kLargestSpooledLine) / 202 + 1));
  AbandonOutput(large);
}

TEST(OpenOutputTest, FailsForDirectoryAndMissingFolder) {
  ScopedTempDir dir;
  LineSpool spool;
  EXPECT_FALSE(OpenOutput(spool, dir.Path("")));
  EXPECT_FALSE(OpenOutput(spool, dir.Path("no/such/folder")));
}

}  // namespace
}  // namespace tavo
