// End-to-end: the built executable run as a user would, its console transcript on standard
// error, its exit status and the files it leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/transcript.h"

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::Console;
using testing::FileExists;
using testing::InDir;
using testing::kBanner;
using testing::MaskSeconds;
using testing::ReadBytes;
using testing::RunTavoBinary;
using testing::ScopedTempDir;
using testing::WriteBytes;

// Runs the binary on names relative to `dir`. The list is taken by value and moved on, so a test
// can write it in braces at the call and a vector of its own stays as it was.
BinaryResult RunIn(const ScopedTempDir& dir, std::vector<std::string> arguments) {
  return RunTavoBinary(InDir(dir, std::move(arguments)));
}

// The console of a run that failed after its "Processing" line: the message and, where the
// system gave one, its reason on the next line, between empty lines. Windows words its reasons
// in its own way: a reason of "*" stands for any one line there.
std::string ErrorTranscript(const std::string& processing, const std::string& message,
                            const std::string& reason = "") {
  // With message "Disk IO Error." and reason "File too large." the text behind the banner is the
  // "Processing" line, an empty line, the message, the reason and a last empty line. The "*" put
  // in on Windows matches what MaskReason makes of the real transcript, so the two must be used
  // together there.
  return kBanner +
         Console("Processing " + processing + "\n\n" + message + "\n" +
                 (reason.empty() ? "" : (testing::kOnWindows ? "*" : reason) + "\n") + "\n");
}

// `transcript` with the line behind `message`, on Windows, as "*".
std::string MaskReason(const std::string& transcript, const std::string& message) {
  // Elsewhere the system's wording is known and is compared to the letter.
  if (!testing::kOnWindows) return transcript;
  // The line end is part of the search, so the message has to close its line to count as found.
  const std::size_t at = transcript.find(message + Console("\n"));
  // An absent message leaves the text as it is, and the comparison in the test then fails showing
  // what the run really wrote.
  if (at == std::string::npos) return transcript;
  // First character of the reason: past the message and past the line end that closes it.
  const std::size_t start = at + message.size() + testing::kConsoleLineEnd.size();
  // The line end behind the reason stays in the text. "File x not found.\r\nSome words.\r\n\r\n"
  // becomes "File x not found.\r\n*\r\n\r\n".
  const std::size_t end = transcript.find(testing::kConsoleLineEnd, start);
  return transcript.substr(0, start) + "*" + transcript.substr(end);
}

// Fewer than two parameters, or an option where the output name belongs: a name is missing.
TEST(UsageTest, AMissingNameShowsTheUsageScreenFailsAndTouchesNothing) {
  const std::string usage = Console(
      "TAVO                                         (C) The TAVO authors\n"
      "\n"
      "\n"
      "Removes spaces from NG source files where needed.\n"
      "\n"
      "Right Justifies text to n columns.  Use /J:n.  n=0 for none.\n"
      "Right Justify Types are Available.  Use /T:n.  n=R, L, C, O.\n"
      "Inserts a left margin of n spaces.  Use /M:n.\n"
      "\n"
      "^X on a line means only the commands will be used, all other text will\n"
      "   be ignored (if there is any).\n"
      "^J on a line deactivates Right Justification on one line.\n"
      "^Tn on a line sets the Right Justification Type (n=R, L, C, O).\n"
      "^F turns off Right Justification until a ^O is found in the file.\n"
      "^SnnnJ or ^SnnnM sets the margins within the text, 0 is no margin.\n"
      "Only one command per line is permitted, although other text may be on the line.\n"
      "\n"
      "^ is not the Control key, it is the character '^' ([Shift][6]).\n"
      "\n"
      "Use TAVO <File In> <File Out> [Options]\n"
      "\n");
  const std::vector<std::string> kCases[] = {
      {},
      {"only.txt"},
      {"in.txt", "/J:60"},
      {"in.txt", "/q"},
      {"in.txt", "/m:4"},
      {"in.txt", "/t:c"},
      {"in.txt", "/J:"},
      {"in.txt", "/Q/J:60"},
      {"-", "/J:60", "/M:2"},
  };
  for (const std::vector<std::string>& arguments : kCases) {
    SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : std::to_string(arguments.size()));
    ScopedTempDir dir;
    const BinaryResult result = RunIn(dir, arguments);
    EXPECT_EQ(result.exitStatus, 64);  // a usage error, as sysexits.h has it
    EXPECT_EQ(result.standardError, usage);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("")));
  }
}

// Gathers pairs of names that lead to one file, as far as the system can make them, then expects
// the same refusal for every pair.
TEST(SameFileTest, RefusedForEqualNamesAndForTwoNamesOfOneFile) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("a.txt"), "keep\r\n");
  // The second pair differs as text, so comparing the two strings would not be enough to refuse
  // it.
  std::vector<std::vector<std::string>> refused = {{"a.txt", "a.txt"}, {"a.txt", "./a.txt"}};
  // Names that differ in case alone are one name where the file system ignores case.
  if (testing::kOnWindows) {
    refused.push_back({"a.txt", "A.TXT"});
    // Neither name exists, so there is no file on disk to compare and the refusal has to come from
    // the names. The checks at the end confirm that neither was created.
    refused.push_back({"new.txt", "NEW.txt"});
  }
  // Windows may refuse links to an ordinary user or on its file system: those rows are then
  // left out and the test reports itself skipped once the others have run.
  std::string noLinks;
  // With an error_code these calls report a failure instead of throwing. A call that succeeds
  // clears it, so one variable serves both links.
  std::error_code error;
  std::filesystem::create_hard_link(dir.Path("a.txt"), dir.Path("hard.txt"), error);
  if (error) {
    noLinks += "hard link: " + error.message() + "; ";
  } else {
    refused.push_back({"a.txt", "hard.txt"});
  }
  // The target is relative and is resolved from the link's own directory, so "a.txt" is the file
  // written above.
  std::filesystem::create_symlink("a.txt", dir.Path("soft.txt"), error);
  if (error) {
    noLinks += "symbolic link: " + error.message();
  } else {
    refused.push_back({"soft.txt", "a.txt"});
  }
  if (!testing::kOnWindows) {
    // Off Windows the links have to work. Without this check a failure to make them would quietly
    // drop two rows.
    ASSERT_EQ(noLinks, "");
  }
  for (const std::vector<std::string>& arguments : refused) {
    const BinaryResult result = RunIn(dir, arguments);
    EXPECT_EQ(result.exitStatus, 4) << arguments[0] << " " << arguments[1];
    // The refusal is the whole of standard error: neither the banner nor a "Processing" line comes
    // before it.
    EXPECT_EQ(result.standardError, Console("Cannot process a file into itself.\n"));
    EXPECT_EQ(result.standardOutput, "");
  }
  // One look after all the runs is enough, since nothing puts the content back between them: a run
  // that emptied or formatted the file would still show here.
  EXPECT_EQ(ReadBytes(dir.Path("a.txt")), "keep\r\n");
  EXPECT_FALSE(FileExists(dir.Path("new.txt")));
  EXPECT_FALSE(FileExists(dir.Path("NEW.txt")));
  // Kept for the end because it leaves the test at once. A failure recorded above still counts as
  // a failure, not as a skip.
  if (!noLinks.empty()) GTEST_SKIP() << "cannot make the links: " << noLinks;
}

// The names are 107 and 108 characters long and mix upper and lower case, so a cut or a change of
// case would show in the report or in the name of the file created.
TEST(NormalRunTest, TranscriptOutputAndWholeLongNamesAsTyped) {
  ScopedTempDir dir;
  const std::string in = "In-" + std::string(100, 'n') + ".txt";
  const std::string out = "out-" + std::string(100, 'o') + ".txt";
  // The last line has no line end. It still counts as the third line and gets a CR LF in the
  // output.
  WriteBytes(dir.Path(in), "one\r\n\r\nthree");
  const BinaryResult result = RunIn(dir, {in, out});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(MaskSeconds(result.standardError),
            kBanner + Console("Processing " + in + " into " + out + ", 3 lines in S seconds.\n\n"));
  EXPECT_EQ(result.standardOutput, "");
  // The default margin of four spaces goes before lines with text; the empty line stays empty.
  EXPECT_EQ(ReadBytes(dir.Path(out)), "    one\r\n\r\n    three\r\n");
}

// 65,536 is one more than a 16-bit counter can hold: such a counter would be back at 0.
TEST(NormalRunTest, LineCountIsCountedWide) {
  // An empty input is reported as one line, while a line end at the close of a file starts no
  // further one: 65,536 line ends give 65,536 lines, not 65,537.
  const struct {
    std::string input;
    const char* report;
  } kCases[] = {
      {"", ", 1 lines in"},
      {[] {
         std::string lines;
         for (int i = 0; i < 65'536; ++i) lines += "\r\n";
         return lines;
       }(),
       ", 65536 lines in"},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), c.input);
    const BinaryResult result = RunIn(dir, {"in", "out"});
    EXPECT_EQ(result.exitStatus, 0);
    // The seconds vary, so a piece of the report is looked for. Its leading comma keeps ", 1 lines
    // in" from matching a count such as 11.
    EXPECT_NE(result.standardError.find(c.report), std::string::npos) << result.standardError;
  }
}

// Runs with the default settings. A fixture is a pair, the input in .txt and the bytes due in
// .expected, so a new one needs its two files and its name in this list.
TEST(GoldenTest, WholeFilesFormattedByteForByte) {
  for (const char* name : {"layout_first", "layout_second"}) {
    ScopedTempDir dir;
    const std::string fixtures = TAVO_FIXTURES;
    // The output goes to the temporary directory, which leaves the fixture directory as it was.
    const BinaryResult result = RunIn(dir, {fixtures + "/" + name + ".txt", dir.Path("out.txt")});
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), ReadBytes(fixtures + "/" + name + ".expected"))
        << name;
  }
}

TEST(FailureTest, InputThatCannotBeOpenedCreatesNoOutput) {
  ScopedTempDir dir;
  // Linux lets a directory be opened for reading and fails at the first read. The run must still
  // report it as a file not found, status 1, and not as a disk error, status 3.
  std::filesystem::create_directory(dir.Path("folder"));
  const struct {
    const char* input;
    const char* reason;
  } kCases[] = {
      {"missing.txt", "No such file or directory."},
      {"folder", "Is a directory."},
  };
  for (const auto& c : kCases) {
    const std::string message = "File " + std::string(c.input) + " not found.";
    const BinaryResult result = RunIn(dir, {c.input, "out.txt"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(MaskReason(result.standardError, message),
              ErrorTranscript(std::string(c.input) + " into out.txt", message, c.reason));
    // Shows the order of work: the input has to prove readable before the output is created.
    EXPECT_FALSE(FileExists(dir.Path("out.txt")));
  }
}

// Status 2 sets this apart from an input that cannot be opened, status 1. The input is sound here,
// so the output name alone decides.
TEST(FailureTest, OutputThatCannotBeCreated) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in.txt"), "text\r\n");
  std::filesystem::create_directory(dir.Path("folder"));
  const struct {
    const char* output;
    const char* reason;
  } kCases[] = {
      {"folder", "Is a directory."},
      {"no/such/dir.txt", "No such file or directory."},
  };
  for (const auto& c : kCases) {
    const std::string message = "Unable to create " + std::string(c.output) + ".";
    const BinaryResult result = RunIn(dir, {"in.txt", c.output});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(MaskReason(result.standardError, message),
              ErrorTranscript("in.txt into " + std::string(c.output), message, c.reason));
  }
}

// Three ways for input or output to fail after both files were opened; all end with status 3 and
// the same message, and the system's reason tells them apart.
TEST(FailureTest, DiskIoErrorsOnWriteAndRead) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "Windows has no /dev/full, /proc/self/mem or per-process file-size limit";
  }
  ScopedTempDir dir;
  std::string big;
  // 4000 numbered lines, 114,890 bytes together, far beyond the 20,000-byte limit set below.
  for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i) + " of a file too big\r\n";
  WriteBytes(dir.Path("small.txt"), "text\r\n");
  WriteBytes(dir.Path("big.txt"), big);
  const std::string diskError = "Disk IO Error.";
  {  // a full disk that shows only when the last buffer is handed over at the close
    // /dev/full opens like any file and refuses what is written to it, so this is no status 2.
    const BinaryResult result = RunIn(dir, {"small.txt", "/dev/full"});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardError,
              ErrorTranscript("small.txt into /dev/full", diskError, "No space left on device."));
  }
  {  // a read that fails
    // The process's own memory opens as a file, but nothing is mapped at address 0, where the
    // reading starts, so the first read fails.
    const BinaryResult result = RunIn(dir, {"/proc/self/mem", "mem.out"});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardError,
              ErrorTranscript("/proc/self/mem into mem.out", diskError, "Input/output error."));
  }
  {  // a file-size limit met in the middle of the output: the file keeps what was accepted,
     // the front of the whole output
    ASSERT_EQ(RunIn(dir, {"big.txt", "whole.out"}).exitStatus, 0);
    // The output of the same input without a limit, to hold the cut one against.
    const std::string whole = ReadBytes(dir.Path("whole.out"));
    const long limit = 20'000;
    testing::BinaryRun run = InDir(dir, {"big.txt", "big.out"});
    // Passing such a limit raises SIGXFSZ, which by default kills the process. The status and
    // reason expected below mean that the run lives on and gets the failed write as an error.
    run.fileSizeLimit = limit;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardError,
              ErrorTranscript("big.txt into big.out", diskError, "File too large."));
    const std::string written = ReadBytes(dir.Path("big.out"));
    // The bounds ask for some output within the limit and leave open how much of it was accepted.
    EXPECT_LE(written.size(), static_cast<std::size_t>(limit));
    EXPECT_GT(written.size(), 0u);
    // True when the cut file equals the first bytes of the whole one. EXPECT_TRUE keeps a failure
    // from printing thousands of bytes.
    EXPECT_TRUE(whole.compare(0, written.size(), written) == 0);
  }
}

// On POSIX by SIGPIPE, as for any filter; Windows has no SIGPIPE, and the write fails as on a
// full disk, with the system's reason.
TEST(FailureTest, AReaderThatGoesAwayEndsTheRun) {
  ScopedTempDir dir;
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i) + " of a file too big\r\n";
  WriteBytes(dir.Path("big.txt"), big);
  testing::BinaryRun run = InDir(dir, {"big.txt", "-"});
  run.standardOutputReaderGone = true;
  const BinaryResult result = RunTavoBinary(run);
#if defined(_WIN32)
  const std::string diskError = "Disk IO Error.";
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(MaskReason(result.standardError, diskError),
            ErrorTranscript("big.txt into -", diskError, "*"));
#else
  EXPECT_EQ(result.exitStatus, -1);
  EXPECT_EQ(result.terminatingSignal, SIGPIPE);
#endif
}

// /J:0 turns justification off, so the expected text is the input with the margin of four spaces
// and nothing else. There is no skip for Windows: the /dev names have to work there too.
TEST(PipelineTest, StandardInputAndOutputCanBeNamed) {
  ScopedTempDir dir;
  const std::string input = "first line\r\nlast line\r\n";
  const std::string formatted = "    first line\r\n    last line\r\n";
  WriteBytes(dir.Path("in.txt"), input);
  {  // a pipe in
    testing::BinaryRun run = InDir(dir, {"/dev/stdin", "out.txt", "/J:0"});
    run.standardInput = input;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), formatted);
  }
  {  // a pipe out carries only the formatted text
    testing::BinaryRun run = InDir(dir, {"in.txt", "/dev/stdout", "/J:0"});
    run.standardOutputIsPipe = true;
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, formatted);
    EXPECT_NE(result.standardError.find("Processing in.txt into /dev/stdout, 2 lines"),
              std::string::npos);
  }
  // `>> log` keeps what the log held, whether the output is named /dev/stdout or by its path.
  WriteBytes(dir.Path("log"), "earlier\r\n");
  // The log is not reset between the two passes, so the second must also keep what the first
  // added. In that pass standard output is on the log while the output is named by path; opening
  // the path afresh would empty it.
  for (const char* output : {"/dev/stdout", "log"}) {
    testing::BinaryRun run = InDir(dir, {"in.txt", output, "/J:0"});
    run.appendOutputTo = dir.Path("log");
    EXPECT_EQ(RunTavoBinary(run).exitStatus, 0) << output;
  }
  // One formatted copy from each pass, in order, behind the earlier line.
  EXPECT_EQ(ReadBytes(dir.Path("log")), "earlier\r\n" + formatted + formatted);
}

}  // namespace
}  // namespace tavo
