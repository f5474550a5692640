// The pipeline against the run on one thread: the same bytes and the same line count for inputs
// that cross many block boundaries in every way a line can end or a setting can change.
#include "driver/pipeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "driver/run.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::ReadBytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

// What one run leaves behind, copied out of the files and the RunState so that it outlasts the
// next run.
struct Conversion {
  int status;
  std::string output;
  LineCounts counts;
  CtrlZEnd ctrlZ;
};

// Writes the input to a file, converts it and reads the output back. Zero workers means the run on
// one thread. Calls with the same directory overwrite the same two files, so they must follow one
// another and never overlap.
Conversion Convert(const ScopedTempDir& dir, const std::string& input, std::size_t budget,
                   int workers, std::size_t chunkBytes = kChunkBytes) {
  const std::string inputName = dir.Path("in.txt");
  const std::string outputName = dir.Path("out.txt");
  WriteBytes(inputName, input);
  RunState run;
  run.inputName = inputName;
  run.outputName = outputName;
  // Also fills run.counts and run.ctrlZ, so these are read only after it has returned.
  const int status = ConvertFile(run, budget, workers, chunkBytes);
  return {status, ReadBytes(dir.Path("out.txt")), run.counts, run.ctrlZ};
}

// Prose with display codes and commands, blank lines, directive lines, indents, overlong lines
// (some longer than a chunk) and every line end, about `size` bytes.
std::string MixedInput(std::uint32_t seed, std::size_t size) {
  // A fixed seed repeats the same text from run to run, so a failure can be reproduced.
  std::mt19937 random(seed);
  // Gives 0 to n - 1; n must not be 0.
  const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  // The first three must stay plain words: two draws in three below take only from them, the third
  // from the whole table.
  const char* const words[] = {"the", "a",     "menu", "^Bbold^N", "^A1Fcode^N", "caret^^", "gap",
                               "^F",  "^O",    "^x",   "^TL",      "^tc",        "^TR",     "^TO",
                               "^J",  "^S60J", "^s2m", "^S0M",     "^S300J",     "^^F",     "^"};
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\n", "\r\n"};
  std::string text;
  while (text.size() < size) {
    std::string line;
    // On average one line in 40 is overlong, one is a directive and one is blank; the other 37 are
    // prose.
    switch (pick(40)) {
      case 0:
        // 300 to 40,299 copies of one character, so longer than 255 in every case.
        line = std::string(300 + pick(40'000), "ab ^"[pick(4)]);
        break;
      case 1:
        line = "!directive " + std::to_string(pick(99));
        break;
      case 2:
        break;
      default: {
        if (pick(6) == 0) line = std::string(pick(5), ' ');
        // May be 0, which leaves a line that is empty or holds only its indent.
        const std::uint32_t count = pick(14);
        for (std::uint32_t i = 0; i < count; ++i) {
          line += words[pick(3) == 0 ? pick(std::size(words)) : pick(3)];
          line += std::string(1 + (pick(5) == 0 ? pick(3) : 0), ' ');
        }
      }
    }
    // Only whole lines are added, so the text can run past `size` by most of one line.
    text += line + ends[pick(std::size(ends))];
  }
  return text;
}

TEST(PipelineTest, GivesWhatOneThreadGives) {
  ScopedTempDir dir;
  struct Case {
    std::string name;
    std::string input;
    std::size_t budget;
  };
  const std::string longLine = std::string(70'000, 'x') + " y";
  const Case cases[] = {
      {"mixed", MixedInput(1, 400'000), kSpoolBudget},
      {"mixed, a small output budget", MixedInput(2, 200'000), 8 * kLargestSpooledLine},
      {"lone CRs only", std::string(100'000, '\r') + "end", kSpoolBudget},
      {"no line end at all", std::string(100'000, 'w') + "^F", kSpoolBudget},
      {"a line longer than two chunks, then commands", longLine + "\r\n^TR\r\na b\r\nc\r\n",
       kSpoolBudget},
      {"a Ctrl-Z ends the input", MixedInput(3, 100'000) + "\x1a" + MixedInput(4, 50'000),
       kSpoolBudget},
      {"empty", "", kSpoolBudget},
      {"one line", "a b c", kSpoolBudget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion alone = Convert(dir, c.input, c.budget, 0);
    // Without a good reference run the comparisons below would mean nothing, so the test stops
    // here.
    ASSERT_EQ(alone.status, kExitOk);
    // The smallest chunks put a boundary every few lines.
    for (const std::size_t chunkBytes : {kChunkBytes, std::size_t{1024}}) {
      // One worker tests the handover between threads alone; three and eight can also finish
      // blocks out of order.
      for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(workers) + " workers, chunks of " + std::to_string(chunkBytes));
        const Conversion shared = Convert(dir, c.input, c.budget, workers, chunkBytes);
        EXPECT_EQ(shared.status, kExitOk);
        EXPECT_EQ(shared.counts.lineCount, alone.counts.lineCount);
        EXPECT_EQ(shared.counts.cutLines, alone.counts.cutLines);
        EXPECT_EQ(shared.counts.firstCutLine, alone.counts.firstCutLine);
        ASSERT_EQ(shared.output.size(), alone.output.size());
        // Compared with == inside EXPECT_TRUE, so that a difference does not print hundreds of
        // kilobytes.
        EXPECT_TRUE(shared.output == alone.output);
      }
    }
  }
}

TEST(PipelineTest, AFailedWriteEndsTheRun) {
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /dev/full";
  ScopedTempDir dir;
  const std::string inputName = dir.Path("in.txt");
  WriteBytes(inputName, MixedInput(5, 300'000));
  RunState run;
  run.inputName = inputName;
  // This device can be opened, but every write to it fails as on a full disk, so the error comes
  // up during the conversion and not at the start.
  run.outputName = "/dev/full";
  EXPECT_EQ(ConvertFile(run, kSpoolBudget, 4), kExitDiskIo);
}

// A read that fails, in whichever worker reads: the first read of /proc/self/mem, at address 0.
TEST(PipelineTest, AFailedReadEndsTheRun) {
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /proc/self/mem";
  ScopedTempDir dir;
  const std::string outputName = dir.Path("out.txt");
  RunState run;
  run.inputName = "/proc/self/mem";
  run.outputName = outputName;
  for (const int workers : {0, 3}) {
    EXPECT_EQ(ConvertFile(run, kSpoolBudget, workers, kLeastBlockSize), kExitDiskIo) << workers;
  }
}

TEST(PipelineTest, CountsCutLinesAndWhatACtrlZLeftOutInOrder) {
  // Lines of their number, some too long at known numbers: a cut of text at line 1500, one of
  // blanks only (no loss) at line 700, one where the margin pushes text out at line 2400.
  std::string input;
  for (int line = 1; line <= 3000; ++line) {
    if (line == 700) {
      input += "seven hundred" + std::string(300, ' ');
    } else if (line == 1500) {
      input += std::string(300, 'x');
    } else if (line == 2400) {
      // 253 characters fit into 255 by themselves; a margin of 3 or more pushes the last ones out.
      input += std::string(253, 'y');
    } else {
      input += "line " + std::to_string(line);
    }
    input += line % 3 == 0 ? "\n" : "\r\n";
  }
  input +=
      "\x1a"
      "tail of 19 bytes...";
  ScopedTempDir dir;
  for (const int workers : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Conversion result = Convert(dir, input, kSpoolBudget, workers, 1024);
    ASSERT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.counts.lineCount, 3000u);
    EXPECT_EQ(result.counts.cutLines, 2u);
    EXPECT_EQ(result.counts.firstCutLine, 1500u);
    EXPECT_TRUE(result.ctrlZ.found);
    EXPECT_TRUE(result.ctrlZ.atLineStart);
    // The Ctrl-Z itself is not counted, and the tail adds no line to the 3000.
    EXPECT_EQ(result.ctrlZ.bytesAfter, 19u);
    EXPECT_TRUE(result.ctrlZ.otherBytesAfter);
  }
}

TEST(PipelineWorkersTest, NoWorkersOnOneCpuOrForASmallInput) {
  const struct {
    int cpus;
    std::optional<std::uint64_t> inputSize;
    int workers;
  } kCases[] = {
      {1, std::nullopt, 0},       {1, 100'000'000, 0},          {2, std::nullopt, 2},
      {15, std::nullopt, 5},      {15, 2 * kChunkBytes - 1, 0},  // two blocks
      {15, 2 * kChunkBytes, 3},  // three blocks, three workers at the most
      {15, 100 * kChunkBytes, 5}, {3, 100 * kChunkBytes, 3},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PipelineWorkers(c.cpus, c.inputSize), c.workers)
        << c.cpus << " CPUs, " << (c.inputSize ? std::to_string(*c.inputSize) : "unknown");
  }
}

}  // namespace
}  // namespace tavo
