#include "textio/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/system.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::ScopedTempDir;
using testing::WriteBytes;

struct ReadResult {
  bool ok = true;
  std::vector<std::string> lines;   // every line, in order
  std::vector<std::string> aheads;  // the look-ahead each line was walked with
  std::vector<bool> lastPass;       // whether it is the last line of the input
};

std::string TextOf(const BlockLine& line) {
  return {reinterpret_cast<const char*>(line.text.text), line.text.length};
}

BlockBuffer Buffer(std::size_t size) {
  BlockBuffer buffer;
  EXPECT_TRUE(ReserveBlockBuffer(buffer, size));
  return buffer;
}

// Reads the input block by block, blocks of `blockSize` bytes, and walks each block's own lines.
ReadResult ReadAllLines(const std::string& path, std::size_t blockSize = kReadBlockSize) {
  ReadResult result;
  LineSource source;
  if (!OpenLineSource(source, path)) return {false, {}, {}, {}};
  BlockBuffer buffer = Buffer(blockSize);
  for (bool last = false; !last;) {
    LineBlock block;
    result.ok = static_cast<bool>(ReadBlock(source, buffer, block));
    if (!result.ok) break;
    last = block.last;
    LineWalker walker = WalkLines(block);
    do {
      result.lines.push_back(TextOf(walker.current));
      result.aheads.push_back(TextOf(walker.ahead));
      result.lastPass.push_back(walker.lastOwn && block.last);
    } while (NextLine(walker));
  }
  CloseLineSource(source);
  return result;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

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
constexpr std::size_t kLastLineLength = kReadBlockSize - kFillerLines * 100 - 1;
const std::string kFilledBlock = [] {
  std::string s;
  for (std::size_t i = 0; i < kFillerLines; ++i) s += std::string(98, 'z') + "\r\n";
  return s;
}();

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
  // The smallest blocks put a block boundary in every line end and every overlong line.
  for (const std::size_t blockSize : {kReadBlockSize, kLeastBlockSize, kLeastBlockSize + 7}) {
    SCOPED_TRACE(blockSize);
    const ReadResult result = ReadAllLines(dir.Path("in"), blockSize);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.lines, GetParam().lines);
    // The end of the input is known with the last line, and only then.
    std::vector<bool> expectedLastPass(GetParam().lines.size(), false);
    expectedLastPass.back() = true;
    EXPECT_EQ(result.lastPass, expectedLastPass);
    // Each line was walked with the next as its look-ahead, the last with an empty one.
    std::vector<std::string> expectedAheads(GetParam().lines.begin() + 1, GetParam().lines.end());
    expectedAheads.push_back("");
    EXPECT_EQ(result.aheads, expectedAheads);
  }
}

// The line that the pipeline takes ahead of the walk, by a byte it holds, against the walk: from
// bytes at the front, around the 255th and at the end of each line, searched from the line's
// start and from the block's.
TEST_P(ReadTextLineTest, LineHoldingAByteIsTheLineTheWalkTakes) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), GetParam().bytes);
  for (const std::size_t blockSize : {kReadBlockSize, kLeastBlockSize}) {
    SCOPED_TRACE(blockSize);
    // The same blocks twice: read and marked at once, and read first and marked then, as the
    // pipeline's workers take them.
    LineSource source;
    LineSource split;
    ASSERT_TRUE(OpenLineSource(source, dir.Path("in")));
    ASSERT_TRUE(OpenLineSource(split, dir.Path("in")));
    BlockBuffer buffer = Buffer(blockSize);
    BlockBuffer splitBuffer = Buffer(blockSize);
    for (bool last = false; !last;) {
      LineBlock block;
      LineBlock apart;
      ASSERT_TRUE(ReadBlock(source, buffer, block));
      ASSERT_TRUE(ReadUnmarkedBlock(split, splitBuffer, apart));
      MarkBlock(splitBuffer, apart);
      ASSERT_EQ(apart.ownEnd, block.ownEnd);
      ASSERT_EQ(apart.viewEnd, block.viewEnd);
      ASSERT_EQ(apart.last, block.last);
      ASSERT_TRUE(std::equal(block.bytes, block.bytes + block.viewEnd, apart.bytes));
      for (std::size_t word = 0; word < MarkWordsFor(block.viewEnd); ++word) {
        for (const MarkKind kind : {kLineEndMarks, kSpaceMarks, kCaretMarks}) {
          ASSERT_EQ(apart.marks[word].*kind, block.marks[word].*kind) << "word " << word;
        }
      }
      last = block.last;
      LineWalker walker = WalkLines(block);
      do {
        const std::size_t start = walker.current.text.at;
        std::size_t end = start;
        while (end < block.viewEnd && block.bytes[end] != '\r' && block.bytes[end] != '\n') ++end;
        for (const std::size_t offset : {0, 1, 254, 255, 300}) {
          for (const std::size_t index : {start + offset, end - 1}) {
            if (index < start || index >= end) continue;
            for (const std::size_t from : {std::size_t{0}, start}) {
              BlockLine line;
              const std::size_t behind = TakeLineHolding(block, from, index, line);
              ASSERT_EQ(TextOf(line), TextOf(walker.current)) << "byte " << index << " from " << from;
              ASSERT_EQ(line.cut, walker.current.cut) << "byte " << index << " from " << from;
              ASSERT_EQ(behind, walker.ahead.text.at) << "byte " << index << " from " << from;
            }
          }
        }
      } while (NextLine(walker));
    }
    CloseLineSource(source);
    CloseLineSource(split);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ReadTextLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether each line of the file lost a character other than a space beyond its 255th, read in
// blocks of `blockSize`.
std::vector<bool> LossesOf(const std::string& path, std::size_t blockSize) {
  std::vector<bool> losses;
  LineSource source;
  if (!OpenLineSource(source, path)) return losses;
  BlockBuffer buffer = Buffer(blockSize);
  for (LineBlock block; ReadBlock(source, buffer, block);) {
    LineWalker walker = WalkLines(block);
    do {
      losses.push_back(walker.current.cut);
    } while (NextLine(walker));
    if (block.last) break;
  }
  CloseLineSource(source);
  return losses;
}

TEST(TakeLineAtTest, TellsWhetherALineLostTextBeyondIts255th) {
  const std::string x255(255, 'x');
  const struct {
    std::string line;
    bool lost;
  } kCases[] = {
      {x255, false},
      {x255 + "y", true},
      {x255 + std::string(45, ' '), false},
      {x255 + std::string(45, ' ') + "y", true},
      {std::string(3000, ' '), false},
      // Longer than a block: the front of the line is read before its end is seen.
      {x255 + std::string(3000, ' '), false},
      {x255 + std::string(3000, ' ') + "z", true},
      {std::string(1, 'z') + std::string(3000, ' '), false},
  };
  ScopedTempDir dir;
  std::string text;
  std::vector<bool> expected;
  for (const auto& c : kCases) {
    text += c.line + "\r\nshort\r\n";
    expected.push_back(c.lost);
    expected.push_back(false);
  }
  WriteBytes(dir.Path("in"), text);
  for (const std::size_t blockSize : {kReadBlockSize, kLeastBlockSize}) {
    EXPECT_EQ(LossesOf(dir.Path("in"), blockSize), expected) << blockSize;
  }
}

TEST(ReadBlockTest, ReadsOnBehindACtrlZAndCountsWhatItLeftOut) {
  const struct {
    const char* name;
    std::string bytes;
    CtrlZEnd end;
  } kCases[] = {
      {"none", "abc\r\n", {}},
      {"first byte",
       "\x1a"
       "abc",
       {true, false, 3, true}},
      {"inside a line",
       "ab\x1a"
       "cd\r\n",
       {true, false, 4, true}},
      {"behind a CR",
       "ab\r\x1a"
       "c",
       {true, true, 1, true}},
      {"behind CR LF", "ab\r\n\x1a", {true, true, 0, false}},
      {"padding", "ab\n\x1a\x1a\x1a", {true, true, 2, false}},
      {"a long rest",
       std::string("a\x1a") + std::string(200'000, 'r'),
       {true, false, 200'000, true}},
      // The block's last byte: the rest is read through a few bytes, to its last one.
      {"a long rest behind a full block",
       std::string(kLeastBlockSize - 3, 'a') + "\r\n\x1a" + std::string(5'000, '\x1a') + "r",
       {true, true, 5'001, true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), c.bytes);
    LineSource source;
    ASSERT_TRUE(OpenLineSource(source, dir.Path("in")));
    BlockBuffer buffer = Buffer(kLeastBlockSize);
    LineBlock block;
    do {
      ASSERT_TRUE(ReadBlock(source, buffer, block));
    } while (!block.last);
    CloseLineSource(source);
    EXPECT_EQ(source.ctrlZ.found, c.end.found);
    EXPECT_EQ(source.ctrlZ.atLineStart, c.end.atLineStart);
    EXPECT_EQ(source.ctrlZ.bytesAfter, c.end.bytesAfter);
    EXPECT_EQ(source.ctrlZ.otherBytesAfter, c.end.otherBytesAfter);
  }
}

TEST(OpenLineSourceTest, FailsForMissingFileAndDirectory) {
  ScopedTempDir dir;
  LineSource source;
  EXPECT_FALSE(OpenLineSource(source, dir.Path("missing")));
  EXPECT_FALSE(OpenLineSource(source, dir.Path("")));  // the directory itself
}

TEST(ReadBlockTest, ReadFailureIsReported) {
  // Reading /proc/self/mem at offset 0 fails with EIO on Linux.
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /proc/self/mem";
  LineSource source;
  ASSERT_TRUE(OpenLineSource(source, "/proc/self/mem"));
  BlockBuffer buffer = Buffer(kReadBlockSize);
  LineBlock block;
  EXPECT_FALSE(ReadBlock(source, buffer, block));
  CloseLineSource(source);
}

TEST(ReadBlockTest, CutsAtTheLastTwoLineStarts) {
  // Blocks of the least size over lines of 100 bytes: each block but the last ends with a whole
  // look-ahead line, which the next block begins with.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    ScopedTempDir dir;
    std::string text;
    for (int i = 0; i < 40; ++i) text += std::string(100 - std::strlen(end), 'a' + i % 26) + end;
    WriteBytes(dir.Path("in"), text);
    LineSource source;
    ASSERT_TRUE(OpenLineSource(source, dir.Path("in")));
    BlockBuffer buffer = Buffer(kLeastBlockSize);
    std::size_t consumed = 0;
    for (;;) {
      LineBlock block;
      ASSERT_TRUE(ReadBlock(source, buffer, block));
      const std::string bytes(reinterpret_cast<const char*>(block.bytes), block.viewEnd);
      ASSERT_EQ(bytes, text.substr(consumed, block.viewEnd));
      if (block.last) {
        EXPECT_EQ(consumed + block.viewEnd, text.size());
        break;
      }
      EXPECT_EQ(block.viewEnd - block.ownEnd, 100u);  // the look-ahead, whole
      EXPECT_GE(block.ownEnd, kLeastBlockSize - 3 * 100);
      consumed += block.ownEnd;
    }
    CloseLineSource(source);
  }
}

}  // namespace
}  // namespace tavo
