#include "textio/output_spool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back("line " + std::to_string(i) + std::string(i % 40, '.'));
  return lines;
}

TEST(NodeSizeTest, LinkLengthByteAndCharactersRoundedUpTo8) {
  EXPECT_EQ(NodeSize(0), 16u);
  EXPECT_EQ(NodeSize(7), 16u);
  EXPECT_EQ(NodeSize(8), 24u);
  EXPECT_EQ(NodeSize(255), 264u);
}

TEST(SpoolLineTest, HoldsLinesUntilEndOfInputThenWritesThemInOrder) {
  ScopedTempDir dir;
  LineSpool spool;
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  ASSERT_TRUE(SpoolLine(spool, MakeShort("first"), false));
  ASSERT_TRUE(SpoolLine(spool, MakeShort(""), false));
  EXPECT_EQ(spool.count, 2u);
  EXPECT_EQ(ReadBytes(dir.Path("out")), "");  // nothing handed to the file yet
  ASSERT_TRUE(SpoolLine(spool, MakeShort(std::string(255, 'w')), true));
  EXPECT_EQ(spool.count, 0u);
  EXPECT_EQ(spool.used, 0u);
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected({"first", "", std::string(255, 'w')}));
}

TEST(SpoolLineTest, SmallBudgetWritesInBurstsWithoutTrace) {
  ScopedTempDir dir;
  LineSpool spool;
  const std::size_t budget = NodeSize(255) + 10 * NodeSize(0);
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out"), budget));
  const std::vector<std::string> lines = NumberedLines(1000);
  int bursts = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(SpoolLine(spool, MakeShort(lines[i]), i + 1 == lines.size()));
    // After every append either a largest node still fits or everything was written.
    ASSERT_TRUE(spool.count == 0 || spool.used + NodeSize(255) <= budget);
    if (spool.count == 0) ++bursts;
  }
  EXPECT_GT(bursts, 50);
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected(lines));
}

TEST(CloseOutputTest, WritesWhatACommandOnlyLastLineLeftHeld) {
  ScopedTempDir dir;
  LineSpool spool;
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  const std::vector<std::string> lines = NumberedLines(5);
  for (const std::string& line : lines) ASSERT_TRUE(SpoolLine(spool, MakeShort(line), false));
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), Expected(lines));
}

TEST(CloseOutputTest, EmptiesAnExistingLongerFile) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.Path("out"), std::string(5000, 'o'));
  LineSpool spool;
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  ASSERT_TRUE(SpoolLine(spool, MakeShort("new"), true));
  ASSERT_TRUE(CloseOutput(spool));
  EXPECT_EQ(ReadBytes(dir.Path("out")), "new\r\n");
}

TEST(SpoolFailureTest, FullDiskFailsDuringBurstOrAtClose) {
  // /dev/full accepts the stream's buffer and fails when it is passed on.
  LineSpool small;
  ASSERT_TRUE(OpenOutput(small, "/dev/full"));
  ASSERT_TRUE(SpoolLine(small, MakeShort("short"), true));
  EXPECT_FALSE(CloseOutput(small));

  LineSpool large;
  ASSERT_TRUE(OpenOutput(large, "/dev/full"));
  bool ok = true;
  for (int i = 0; i < 2000 && ok; ++i)
    ok = SpoolLine(large, MakeShort(std::string(200, 'f')), false);
  ok = ok && FlushSpool(large);
  EXPECT_FALSE(ok);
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
