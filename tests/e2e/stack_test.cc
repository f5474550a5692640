// End-to-end: both programs on a main thread with as little stack as `ulimit -s 16` leaves it.
// Every kind of run, small and large inputs, on one CPU and on several, and every way a run
// ends, gives the status, console text, standard output and output file it gives on the usual
// stack.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/transcript.h"

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::ReadBytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

// Of the 16 KiB that `ulimit -s 16` sets, the kernel leaves a gap of up to 8 KiB at random
// below the environment (x86-64): with the stack's top fixed, a run in 8 KiB has the room of
// the least lucky of them. An empty environment leaves the rest of the room to the loader and
// the program; the system's own tools need the same.
constexpr long kLeastRoom = 8 * 1024;
// A build without optimisation keeps each local in a slot of its own: tavo takes about 3 KiB
// more.
constexpr long kUnoptimisedRoom = kLeastRoom + 4 * 1024;
// Where the system refuses to fix the stack's top: the limit itself, the gap at random.
constexpr long kLimitWithGap = 16 * 1024;

struct StackCase {
  const char* name;
  bool view;  // tavo-view; otherwise tavo
  std::vector<std::string> arguments;
  int status;
  std::optional<std::string> standardInput = std::nullopt;
  bool oneCpu = false;
  bool toFullDisk = false;  // the standard output appends to /dev/full
};

// Lines of words, display codes among them, some paragraphs, to `size` bytes.
std::string LargeInput(std::size_t size) {
  const char* const kWords[] = {"alpha", "beta", "^Bgamma^N", "delta", "epsilon", "zeta", "eta"};
  std::string text;
  for (unsigned line = 0; text.size() < size; ++line) {
    for (unsigned word = 0; word < line % 13; ++word) {
      text += kWords[(line * 7 + word * 3) % 7];
      text += ' ';
    }
    text += "\r\n";
  }
  return text;
}

BinaryResult RunCase(const StackCase& c, const ScopedTempDir& dir, std::optional<long> stack,
                     bool fixedStackTop) {
  BinaryRun run = testing::InDir(dir, c.arguments);
  if (c.view) run.program = TAVO_VIEW_BINARY;
  run.standardInput = c.standardInput;
  run.oneCpu = c.oneCpu;
  if (c.toFullDisk) run.appendOutputTo = "/dev/full";
  run.emptyEnvironment = true;
  run.stackLimit = stack;
  run.fixedStackTop = fixedStackTop;
  return testing::RunTavoBinary(run);
}

TEST(StackTest, EveryRunWorksOnTheStackOfUlimit16) {
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no stack limit per process";
  if (testing::kShadowSanitizer) {
    GTEST_SKIP() << "The sanitizer's runtime alone takes more stack than the limit";
  }
  ScopedTempDir inputs;
  const std::string guide = inputs.Path("guide.txt");
  const std::string large = inputs.Path("large.txt");
  const std::string ctrlZ = inputs.Path("ctrlz.txt");
  WriteBytes(guide, ReadBytes(TAVO_EXAMPLES "/guide.txt"));
  WriteBytes(large, LargeInput(5 << 20));
  // A line cut at 255 characters, and 100 KB behind a Ctrl-Z, which are read to the end.
  WriteBytes(ctrlZ, std::string(300, 'x') + "\r\nend\x1A" + std::string(100'000, 'y'));
  const StackCase kCases[] = {
      {"guide", false, {guide, "out.txt"}, 0},
      {"5 MB on the CPUs the test may use", false, {large, "out.txt"}, 0},
      {"5 MB on one CPU", false, {large, "out.txt"}, 0, std::nullopt, true},
      {"warnings", false, {ctrlZ, "out.txt", "-x", "/J:abc"}, 0},
      {"quiet", false, {guide, "out.txt", "/Q"}, 0},
      {"standard streams", false, {"-", "-"}, 0, ReadBytes(guide)},
      {"input missing", false, {"missing.txt", "out.txt"}, 1},
      {"a name in its console form", false, {"x\x1B]0;t\x07.txt", "out.txt"}, 1},
      {"output not created", false, {guide, "nodir/out.txt"}, 2},
      {"disk full", false, {guide, "/dev/full"}, 3},
      {"into itself", false, {guide, guide}, 4},
      {"help", false, {"--help"}, 0},
      {"version", false, {"--version"}, 0},
      {"usage", false, {}, 64},
      {"view", true, {guide}, 0},
      {"view as a page", true, {"--html", guide}, 0},
      {"view of 5 MB in colour", true, {"--color=always", large}, 0},
      {"view of 5 MB formatted", true, {"--format", "--true-color", "--color", large}, 0},
      {"view formatted, with warnings", true, {"--format=/J:300", ctrlZ}, 0},
      {"view of the standard input", true, {}, 0, ReadBytes(guide)},
      {"view of a missing file", true, {"missing.txt"}, 1},
      {"view with a disk full", true, {guide}, 3, std::nullopt, false, true},
      {"view's usage error", true, {"--bogus"}, 64},
      {"view's help", true, {"--help"}, 0},
  };
  // Without randomisation the test is exact; where the system refuses it, a run takes its
  // chances with the gap, as a user's does.
  ScopedTempDir probe;
  const StackCase kVersion = {"probe", false, {"--version"}, 0};
  const bool fixedStackTop =
      RunCase(kVersion, probe, std::nullopt, true).exitStatus != testing::kSetupRefused;
  const long stack =
      fixedStackTop ? (testing::kOptimised ? kLeastRoom : kUnoptimisedRoom) : kLimitWithGap;
  for (const StackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir usual;
    ScopedTempDir tiny;
    const BinaryResult expected = RunCase(c, usual, std::nullopt, fixedStackTop);
    ASSERT_EQ(expected.exitStatus, c.status) << expected.standardError;
    const BinaryResult result = RunCase(c, tiny, stack, fixedStackTop);
    EXPECT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(testing::MaskSeconds(result.standardError),
              testing::MaskSeconds(expected.standardError));
    EXPECT_TRUE(result.standardOutput == expected.standardOutput);
    if (testing::FileExists(usual.Path("out.txt"))) {
      EXPECT_TRUE(testing::FileExists(tiny.Path("out.txt")) &&
                  ReadBytes(tiny.Path("out.txt")) == ReadBytes(usual.Path("out.txt")));
    }
  }
}

}  // namespace
}  // namespace tavo
