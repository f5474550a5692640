// End-to-end: line ends as other systems write them, the usual command-line conventions
// (--help, --version, "-" for the standard streams), devices named twice, and a run that cannot
// get its memory.
#include <gtest/gtest.h>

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
using testing::Console;
using testing::InDir;
using testing::kBanner;
using testing::ReadBytes;
using testing::RunTavoBinary;
using testing::ScopedTempDir;
using testing::WriteBytes;

// The whole output file for `input`, formatted with the default settings.
std::string Formatted(const std::string& input, std::vector<std::string> options = {}) {
  // A fresh directory for each call keeps the fixed names "in" and "out" of one run apart from
  // those of the next.
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), input);
  std::vector<std::string> arguments = {"in", "out"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const BinaryResult result = RunTavoBinary(InDir(dir, arguments));
  // EXPECT rather than ASSERT, as gtest's fatal assertions can only return from a void function.
  // After a failed run the function therefore still goes on to read "out".
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return ReadBytes(dir.Path("out"));
}

TEST(LineEndTest, LfAndLoneCrEndLinesAsCrLfDoes) {
  const std::string paragraph = "one two three four\r\nfive six seven\r\n\r\nlast\r\n";
  const struct {
    const char* name;
    std::string input;
  } kCases[] = {
      {"LF only", "one two three four\nfive six seven\n\nlast\n"},
      {"lone CR", "one two three four\rfive six seven\r\rlast\r"},
      {"mixed", "one two three four\nfive six seven\r\r\nlast"},
  };
  const std::string expected = Formatted(paragraph, {"/J:30"});
  // Pins the reference to literal text, so that four equally wrong outputs cannot pass. With the
  // margin of 4 and a width of 30, 26 columns are left for the words: 15 letters and 11 spaces,
  // shared over three gaps as 3, 4 and 4. The last line of a paragraph is not stretched.
  ASSERT_EQ(expected, "    one   two    three    four\r\n    five six seven\r\n\r\n    last\r\n");
  for (const auto& c : kCases) EXPECT_EQ(Formatted(c.input, {"/J:30"}), expected) << c.name;
}

TEST(LineEndTest, LongLfLineIsCutAt255AndTheNextLineKept) {
  // 351 characters, of which the first 255 are the 250 a's, the space and four b's. The other 96
  // b's must be dropped up to the LF and no further, or "next line" would suffer. Without a margin
  // the output line has room for all 255, so only the input limit cuts here.
  const std::string longLine = std::string(250, 'a') + " " + std::string(100, 'b');
  EXPECT_EQ(Formatted(longLine + "\nnext line\n", {"/M:0", "/J:0"}),
            longLine.substr(0, 255) + "\r\nnext line\r\n");
}

TEST(LineEndTest, LfFileKeepsEveryLine) {
  std::string input;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    input += "line " + std::to_string(i) + "\n";
    expected += "line " + std::to_string(i) + "\r\n";
  }
  ScopedTempDir dir;
  WriteBytes(dir.Path("lf.txt"), input);
  const BinaryResult result = RunTavoBinary(InDir(dir, {"lf.txt", "out.txt", "/M:0", "/J:0"}));
  EXPECT_EQ(result.exitStatus, 0);
  // The comma in front keeps a larger count that merely ends in 100 from matching.
  EXPECT_NE(result.standardError.find(", 100 lines in"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir.Path("out.txt")), expected);
}

TEST(HelpAndVersionTest, PrintedOnStandardOutputAloneAndExitZero) {
  ScopedTempDir dir;
  const BinaryResult usage = RunTavoBinary(InDir(dir, {}));
  // Fatal, because the usage screen is the yardstick for the help text below.
  ASSERT_EQ(usage.exitStatus, 64);
  const BinaryResult help = RunTavoBinary(InDir(dir, {"--help"}));
  EXPECT_EQ(help.exitStatus, 0);
  // The very usage screen, then the options with their defaults, the streams, the version, the
  // exit statuses and the manual page.
  ASSERT_EQ(help.standardOutput.substr(0, usage.standardError.size()), usage.standardError);
  // The prefix check above has to be fatal: it proves the help text at least as long as the usage
  // screen, without which substr could throw. Searching only the remainder keeps words of the
  // usage screen from satisfying the checks.
  const std::string section = help.standardOutput.substr(usage.standardError.size());
  for (const char* text : {"/J:n", "(73)", "/M:n", "(4)", "/T:x", "(C)", "/Q", "A - as <File In>",
                           "--version", "Exit status: 0 done", "64 a file name missing",
                           "an option where <File Out> belongs"}) {
    EXPECT_NE(section.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(section.ends_with(Console("See tavo(1).\n"))) << section;
  EXPECT_EQ(section.find("\r\n") != std::string::npos, testing::kOnWindows) << section;
  EXPECT_EQ(help.standardError, "");
  const BinaryResult version = RunTavoBinary(InDir(dir, {"--version"}));
  EXPECT_EQ(version.exitStatus, 0);
  // TAVO_VERSION is joined to its neighbours as adjacent literals, so it must be defined as a
  // string literal.
  EXPECT_EQ(version.standardOutput, Console("tavo " TAVO_VERSION "\n(C) The TAVO authors\n"));
  EXPECT_EQ(version.standardError, "");
}

TEST(HelpAndVersionTest, OnlyAsTheSoleParameter) {
  // With a second parameter "--help" is a file name, as any other.
  ScopedTempDir dir;
  const BinaryResult result = RunTavoBinary(InDir(dir, {"--help", "out.txt"}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_NE(result.standardError.find("File --help not found."), std::string::npos);
}

TEST(HelpAndVersionTest, FailedWriteIsReported) {
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /dev/full";
  BinaryRun run;
  run.arguments = {"--version"};
  // This device can be opened but fails writes with "No space left on device", so a run that
  // ignored the result of its output would exit with 0.
  run.appendOutputTo = "/dev/full";
  const BinaryResult result = RunTavoBinary(run);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.standardError, Console("\n\nDisk IO Error.\nNo space left on device.\n\n"));
}

TEST(StandardStreamTest, DashNamesStandardInputAndOutput) {
  ScopedTempDir dir;
  const std::string input = "first line\r\nlast line\r\n";
  const std::string formatted = "    first line\r\n    last line\r\n";
  WriteBytes(dir.Path("in.txt"), input);
  {
    // /J:0 leaves the spacing between words alone; the default margin still puts four spaces
    // before each line.
    BinaryRun run = InDir(dir, {"-", "out.txt", "/J:0"});
    run.standardInput = input;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.standardError.find("Processing - into out.txt, 2 lines"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), formatted);
  }
  {
    BinaryRun run = InDir(dir, {"in.txt", "-", "/J:0"});
    run.standardOutputIsPipe = true;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, formatted);
  }
  {  // `>> log`: appended to, never reopened or emptied
    WriteBytes(dir.Path("log"), "earlier\r\n");
    BinaryRun run = InDir(dir, {"in.txt", "-", "/J:0"});
    run.appendOutputTo = dir.Path("log");
    EXPECT_EQ(RunTavoBinary(run).exitStatus, 0);
    EXPECT_EQ(ReadBytes(dir.Path("log")), "earlier\r\n" + formatted);
  }
  {  // standard input redirected from the very file the output would empty
    WriteBytes(dir.Path("same.txt"), input);
    // The two names have nothing in common as text, so comparing names cannot find the clash; the
    // open standard input has to be recognised as the same file.
    BinaryRun run = InDir(dir, {"-", "same.txt"});
    run.inputFrom = dir.Path("same.txt");
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardError, Console("Cannot process a file into itself.\n"));
    // The refusal must come before the output is emptied, or the input would already be lost.
    EXPECT_EQ(ReadBytes(dir.Path("same.txt")), input);
  }
  {  // "-" and "-": standard input to standard output
    BinaryRun run = InDir(dir, {"-", "-", "/J:0"});
    run.standardInput = input;
    run.standardOutputIsPipe = true;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, formatted);
    // The report goes to standard error, which keeps the formatted text on standard output free of
    // it.
    EXPECT_NE(result.standardError.find("Processing - into -, 2 lines"), std::string::npos);
  }
}

TEST(SameFileTest, DeviceNamedTwiceIsNoFileFormattedIntoItself) {
  // Standard input and output on one character device, as on a terminal: both names lead to
  // the same device, which is no regular file that the run could empty.
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /dev/null to name";
  ScopedTempDir dir;
  // The first pair reaches the null device through both standard streams, the second names it
  // directly as input.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/dev/stdin", "/dev/stdout"},
        std::vector<std::string>{"/dev/null", "/dev/stdout"}}) {
    BinaryRun run = InDir(dir, arguments);
    run.inputFrom = "/dev/null";
    run.standardOutputIsNull = true;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 0) << arguments[0] << " " << arguments[1];
    // Empty input is counted as one line.
    EXPECT_NE(result.standardError.find(", 1 lines in"), std::string::npos) << result.standardError;
  }
}

TEST(MemoryTest, RunWithoutItsMemoryLeavesTheOutputUntouched) {
  if (testing::kShadowSanitizer) {
    GTEST_SKIP() << "The sanitizer's shadow memory takes more address space than any limit here "
                    "allows";
  }
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no address-space limit per process";
  ScopedTempDir dir;
  WriteBytes(dir.Path("in.txt"), "one two three\r\nfour five\r\n");
  const std::string kept = "an earlier output, kept\r\n";
  // Puts the earlier output back before each run, so that what out.txt holds afterwards is the
  // doing of that run alone.
  const auto runWithin = [&](long limit) {
    WriteBytes(dir.Path("out.txt"), kept);
    BinaryRun run = InDir(dir, {"in.txt", "out.txt", "/J:0"});
    run.addressSpaceLimit = limit;
    return RunTavoBinary(run);
  };
  // The lowest address-space limit that a run gets through, to 16 KiB. Just below it the first
  // thing to fail is taking the run's buffers, before the output is touched.
  long enough = 64L << 20;
  // Taken as too little without a run of its own; the search relies on this end failing and the
  // other succeeding.
  long tooLittle = 1L << 20;
  ASSERT_EQ(runWithin(enough).exitStatus, 0);
  // Bisection: "enough" stays a limit that succeeded and "tooLittle" one that did not. The gap of
  // 63 MiB falls to 16 KiB or less after 12 halvings.
  while (enough - tooLittle > (16L << 10)) {
    // The first probe is at 32.5 MiB. The conditional below names the variable to be assigned, and
    // any status but 0 counts as too little, whatever the cause.
    const long middle = (enough + tooLittle) / 2;
    (runWithin(middle).exitStatus == 0 ? enough : tooLittle) = middle;
  }
  // Run once more because the last probe may have been a failing one, which leaves the earlier
  // text in out.txt.
  ASSERT_EQ(runWithin(enough).exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "    one two three\r\n    four five\r\n");
  const BinaryResult result = runWithin(tooLittle);
  // The search accepted any failure; here the one closest to success must be the orderly one with
  // its own status.
  EXPECT_EQ(result.exitStatus, 5) << "at " << tooLittle << " bytes";
  EXPECT_EQ(result.standardError,
            kBanner + Console("Processing in.txt into out.txt\n\nNot enough memory.\n\n"));
  // Shows that the buffers are taken before out.txt is emptied.
  EXPECT_EQ(ReadBytes(dir.Path("out.txt")), kept);
}

}  // namespace
}  // namespace tavo
