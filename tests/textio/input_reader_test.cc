/*
 * Checks how the reader turns the bytes of a file into lines. Each table case is written to a
 * scratch file, which ReadAllLines opens, steps through and closes while it records each line and
 * the end flag that came with it. One parameterized test compares both records with the table. Two
 * further tests cover a path that cannot be opened and a read that fails after a successful open.
 */
#include "textio/input_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/system.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::ScopedTempDir;
using testing::WriteBytes;

// The two vectors grow together, one entry per successful pass, so entry i of each belongs to the
// same line. When ok is false they hold what was read before the failure.
struct ReadResult {
  bool ok = true;
  std::vector<std::string> lines;  // currentLine of every pass
  std::vector<bool> lastPass;      // endOfInput after that pass
};

// Drives the reader the way the main loop does: one pass per line until endOfInput.
ReadResult ReadAllLines(const std::string& path) {
  ReadResult result;
  InputReader reader;
  if (!OpenInput(reader, path) || !ReserveInput(reader)) return {false, {}, {}};
  ShortString slots[2];
  ShortString* currentLine = &slots[0];
  ShortString* nextLine = &slots[1];
  bool endOfInput = false;
  // The first line goes into the look-ahead slot, and the first AdvanceLine then hands it over as
  // the current line. That is why an empty file still gives one pass, with an empty line.
  result.ok = ReadFirstLine(reader, *nextLine);
  while (result.ok && !endOfInput) {
    result.ok = AdvanceLine(reader, currentLine, nextLine, endOfInput);
    if (!result.ok) break;
    result.lines.push_back(ToString(*currentLine));
    result.lastPass.push_back(endOfInput);
  }
  CloseInput(reader);
  return result;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// A cut at 255 keeps all 200 x and 55 of the 100 y, so a cut at the wrong place changes the
// expected text.
const std::string k300 = std::string(200, 'x') + std::string(100, 'y');
const std::string kLfOnly = [] {
  std::string s;
  for (int i = 0; i < 80; ++i) s += "line " + std::to_string(i) + "\n";  // no CR anywhere
  return s;
}();
const std::vector<std::string> kLfOnlyLines = [] {
  std::vector<std::string> lines;
  for (int i = 0; i < 80; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}();

// Lines of 98 characters and CR LF, then a line whose CR is the last byte of the first block.
constexpr std::size_t kFillerLines = kReadBlockSize / 100;
// What the filler leaves of the block, less one byte for the CR, so that the LF opens the next
// block. With a block of 65536 bytes, 655 filler lines take 65500 and leave 35 characters. The
// block size must not be a multiple of 100, or this unsigned subtraction would wrap around.
constexpr std::size_t kLastLineLength = kReadBlockSize - kFillerLines * 100 - 1;
const std::string kFilledBlock = [] {
  std::string s;
  for (std::size_t i = 0; i < kFillerLines; ++i) s += std::string(98, 'z') + "\r\n";
  return s;
}();

// The strings used here must stay defined above the table, because such objects are initialized in
// the order of their definition. Literals are split after \x1a where a hex digit follows, which
// the escape would otherwise swallow. In TrimAfterCut the cut comes first: 250 letters and 5 of
// the 10 spaces remain, and trimming then leaves the 250 letters.
const LineCase kLineCases[] = {
    {"EmptyFile", "", {""}},
    {"OnlyCtrlZ", "\x1a", {""}},
    {"FinalLineEndAddsNothing", "A\r\n", {"A"}},
    {"TwoLineEndsAtEndGiveEmptyLine", "A\r\n\r\n", {"A", ""}},
    {"LastLineWithoutLineEnd", "A\r\nB", {"A", "B"}},
    {"LoneCrEndsLine", "A\rB\r\n", {"A", "B"}},
    {"CrCrLf", "A\r\r\n", {"A", ""}},
    {"LoneLfEndsLine", "A\nB\r\n", {"A", "B"}},
    {"LfLfGivesEmptyLine", "A\n\nB", {"A", "", "B"}},
    {"FinalLfAddsNothing", "A\n", {"A"}},
    {"LfCrIsTwoLineEnds", "A\n\rB", {"A", "", "B"}},
    {"MixedLineEnds", "crlf\r\nlf\ncr\rlast", {"crlf", "lf", "cr", "last"}},
    {"LfOnlyFile", kLfOnly, kLfOnlyLines},
    {"LongLfLineCutAt255", k300 + "\nnext\n", {k300.substr(0, 255), "next"}},
    {"CtrlZEndsInput",
     "AB\x1a"
     "CD\r\nEF\r\n",
     {"AB"}},
    {"CtrlZInSkippedRest",
     std::string(255, 'a') + "bc\x1a"
                             "d\r\nnext\r\n",
     {std::string(255, 'a')}},
    {"LongLineCutAt255", k300 + "\r\nnext\r\n", {k300.substr(0, 255), "next"}},
    {"Exactly255", std::string(255, 'z') + "\r\nnext\r\n", {std::string(255, 'z'), "next"}},
    {"TrailingSpacesTrimmed", "ab   \r\n   \r\nc\r\n", {"ab", "", "c"}},
    {"TrimAfterCut",
     std::string(250, 'a') + std::string(10, ' ') + "zz\r\n",
     {std::string(250, 'a')}},
    {"TabsKept", "a\t \t  \r\n", {"a\t \t"}},
    {"NulAndHighBytesKept", std::string("a\0b\xff", 4) + "\r\n", {std::string("a\0b\xff", 4)}},
    {"LinesAcrossBlockBoundaries",
     std::string(127, 'p') + "\r\n" + std::string(129, 'q'),
     {std::string(127, 'p'), std::string(129, 'q')}},
    // The block ends between the CR and the LF of a line end, and inside the skipped rest of an
    // overlong line.
    {"LineEndSplitByTheBlock",
     std::string(kReadBlockSize - 1, 'r') + "\r\nnext\r\n",
     {std::string(255, 'r'), "next"}},
    {"CrLastByteOfTheBlock", kFilledBlock + std::string(kLastLineLength, 'w') + "\r\nnext",
     [] {
       // The split line end must count once. Taken as a CR and a separate LF, it would put an
       // empty line before "next".
       std::vector<std::string> lines(kFillerLines, std::string(98, 'z'));
       lines.push_back(std::string(kLastLineLength, 'w'));
       lines.push_back("next");
       return lines;
     }()},
    {"OverlongRestAcrossBlocks",
     std::string(255, 'a') + std::string(2 * kReadBlockSize, 'b') + "\r\nnext",
     {std::string(255, 'a'), "next"}},
};

class ReadTextLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadTextLineTest, SplitsCutsAndTrims) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), GetParam().bytes);
  const ReadResult result = ReadAllLines(dir.Path("in"));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.lines, GetParam().lines);
  // endOfInput is set exactly in the pass that hands over the last line.
  std::vector<bool> expectedLastPass(GetParam().lines.size(), false);
  // Every case needs at least one expected line, as back() on an empty vector is undefined; even
  // the empty file lists one.
  expectedLastPass.back() = true;
  EXPECT_EQ(result.lastPass, expectedLastPass);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, ReadTextLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenInputTest, FailsForMissingFileAndDirectory) {
  ScopedTempDir dir;
  InputReader reader;
  EXPECT_FALSE(OpenInput(reader, dir.Path("missing")));
  EXPECT_FALSE(OpenInput(reader, dir.Path("")));  // the directory itself
}

TEST(ReadTextLineTest, ReadFailureIsReported) {
  // Reading /proc/self/mem at offset 0 fails with EIO on Linux.
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /proc/self/mem";
  InputReader reader;
  // Opening and reserving must succeed here, so that the failure seen below comes from the read
  // itself.
  ASSERT_TRUE(OpenInput(reader, "/proc/self/mem"));
  ASSERT_TRUE(ReserveInput(reader));
  ShortString line;
  EXPECT_FALSE(ReadFirstLine(reader, line));
  CloseInput(reader);
}

}  // namespace
}  // namespace tavo
