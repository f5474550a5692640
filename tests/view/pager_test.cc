// tavo-view on a terminal of its own, as a user runs it: through the pager that the environment
// names (a recording pager, built with the tests) or straight to the terminal, its colours as that
// terminal, NO_COLOR, TERM and COLORTERM decide. POSIX only: the tests make the terminal with
// forkpty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::FileExists;
using testing::ReadBytes;
using testing::RunOnTerminal;
using testing::ScopedTempDir;
using testing::WriteBytes;

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

const std::string kRecorder = TAVO_RECORD_PAGER;

// What the recording pager was started with and read.
struct Record {
  std::string less;
  std::string arguments;
  std::string terminal;
  std::string text;
};

std::optional<Record> ReadRecord(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  std::string bytes = ReadBytes(path);
  Record record;
  for (std::string* field : {&record.less, &record.arguments, &record.terminal}) {
    const std::size_t equals = bytes.find('=');
    const std::size_t end = bytes.find('\n');
    *field = bytes.substr(equals + 1, end - equals - 1);
    bytes.erase(0, end + 1);
  }
  record.text = bytes;
  return record;
}

// tavo-view in `dir` on a terminal of 80 by 24, with no pager, colour or LESS setting of the
// user's, TERM=xterm, and `changes` on top.
BinaryResult ViewOnTerminal(const ScopedTempDir& dir, std::vector<std::string> arguments,
                            const Environment& changes) {
  BinaryRun run;
  run.program = TAVO_VIEW_BINARY;
  run.arguments = std::move(arguments);
  run.workingDirectory = dir.Path("");
  run.environment = {{"TAVO_PAGER", std::nullopt}, {"PAGER", std::nullopt},
                     {"LESS", std::nullopt},       {"NO_COLOR", std::nullopt},
                     {"COLORTERM", std::nullopt},  {"TERM", "xterm"}};
  run.environment.insert(run.environment.end(), changes.begin(), changes.end());
  return RunOnTerminal(run);
}

const std::string kInput = "!short: ^A1Ex\r\n^Bbold^N\r\n";
const std::string kColoured =
    "\x1b[0;2m!short:\x1b[0m \x1b[0;93;44mx\x1b[0m\n\x1b[0;1mbold\x1b[0m\n";
const std::string kTrueColoured =
    "\x1b[0;2m!short:\x1b[0m \x1b[0;38;2;255;255;85;48;2;0;0;170mx\x1b[0m\n"
    "\x1b[0;1mbold\x1b[0m\n";
const std::string kPlain = "!short: x\nbold\n";

TEST(PagerTest, GetsTheColouredTextWithLessSet) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), kInput);
  const BinaryResult result = ViewOnTerminal(dir, {"in"}, {{"PAGER", kRecorder + " rec"}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");  // everything went to the pager
  const std::optional<Record> record = ReadRecord(dir.Path("rec"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->less, "FRX");
  EXPECT_EQ(record->arguments, "");
  EXPECT_EQ(record->terminal, "1");  // the pager shows on the terminal
  EXPECT_EQ(record->text, kColoured);
}

// Which pager runs, if any, and what the terminal shows itself.
TEST(PagerTest, ChosenByTheEnvironmentAndTheOptions) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    Environment environment;
    const char* pagedInto;  // the record file of the pager that ran, or none
    std::string record;     // what that pager read
    std::string less;       // and LESS for it
    std::string arguments2;
    std::string shown;  // what the terminal shows
  } kCases[] = {
      {"PagerWithArguments",
       {"in"},
       {{"PAGER", kRecorder + " a -R  -x"}},
       "a",
       kColoured,
       "FRX",
       " -R -x",
       ""},
      {"LessOfTheUsersKept",
       {"in"},
       {{"PAGER", kRecorder + " a"}, {"LESS", "-S"}},
       "a",
       kColoured,
       "-S",
       "",
       ""},
      {"TavoPagerFirst",
       {"in"},
       {{"TAVO_PAGER", kRecorder + " a"}, {"PAGER", kRecorder + " b"}},
       "a",
       kColoured,
       "FRX",
       "",
       ""},
      {"ThroughTheShell",
       {"in"},
       {{"PAGER", "exec '" + kRecorder + "' a; exit 1"}},
       "a",
       kColoured,
       "FRX",
       "",
       ""},
      {"NoColorBehindThePager",
       {"in"},
       {{"PAGER", kRecorder + " a"}, {"NO_COLOR", "1"}},
       "a",
       kPlain,
       "FRX",
       "",
       ""},
      {"NoPagerOption",
       {"--no-pager", "in"},
       {{"PAGER", kRecorder + " a"}},
       nullptr,
       "",
       "",
       "",
       kColoured},
      {"EmptyPager", {"in"}, {{"PAGER", ""}}, nullptr, "", "", "", kColoured},
      {"EmptyTavoPager",
       {"in"},
       {{"TAVO_PAGER", ""}, {"PAGER", kRecorder + " a"}},
       nullptr,
       "",
       "",
       "",
       kColoured},
      {"CatIsNone",
       {"in"},
       {{"TAVO_PAGER", "cat"}, {"PAGER", kRecorder + " a"}},
       nullptr,
       "",
       "",
       "",
       kColoured},
      {"HelpIsNotPaged",
       {"--help"},
       {{"PAGER", kRecorder + " a"}},
       nullptr,
       "",
       "",
       "",
       "Usage: tavo-view [OPTIONS] [FILE]\n"},
      {"PagerThatCannotStart",
       {"in"},
       {{"PAGER", "/no/such/pager -R"}},
       nullptr,
       "",
       "",
       "",
       "Pager /no/such/pager -R cannot be started.\nNo such file or directory.\n" + kColoured},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), kInput);
    const BinaryResult result = ViewOnTerminal(dir, c.arguments, c.environment);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_TRUE(result.standardOutput.starts_with(c.shown))
        << c.name << ": " << result.standardOutput;
    if (c.shown != "Usage: tavo-view [OPTIONS] [FILE]\n") {
      EXPECT_EQ(result.standardOutput, c.shown) << c.name;
    }
    for (const char* file : {"a", "b"}) {
      const std::optional<Record> record = ReadRecord(dir.Path(file));
      const bool expected = c.pagedInto != nullptr && std::string(c.pagedInto) == file;
      ASSERT_EQ(record.has_value(), expected) << c.name << " " << file;
      if (!expected) continue;
      EXPECT_EQ(record->text, c.record) << c.name;
      EXPECT_EQ(record->less, c.less) << c.name;
      EXPECT_EQ(record->arguments, c.arguments2) << c.name;
    }
  }
}

// The user quits the pager long before the end: tavo-view ends quietly with status 0.
TEST(PagerTest, QuitEarlyEndsTheRunQuietly) {
  ScopedTempDir dir;
  std::string lines;
  for (int i = 0; i < 40'000; ++i) lines += "^Bline^N of a long file\r\n";
  WriteBytes(dir.Path("in"), lines);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"in"}, std::vector<std::string>{"--format", "in"},
        std::vector<std::string>{"--html", "in"}}) {
    const BinaryResult result = ViewOnTerminal(
        dir, arguments, {{"PAGER", kRecorder + " rec"}, {"RECORD_PAGER_BYTES", "1000"}});
    EXPECT_EQ(result.exitStatus, 0) << arguments[0];
    EXPECT_EQ(result.terminatingSignal, 0) << arguments[0];
    EXPECT_EQ(result.standardOutput, "") << arguments[0];
    const std::optional<Record> record = ReadRecord(dir.Path("rec"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text.size(), 1000u);
  }
}

// The pager gets each block's lines as soon as they are read, while the input goes on: a
// producer writes a block and a half into a FIFO and holds it open until the pager, which
// quits after 1000 bytes, has had them (for a minute at the most, as a guard).
TEST(PagerTest, GetsEachBlockWhileTheInputGoesOn) {
  ScopedTempDir dir;
  const std::string fifo = dir.Path("in");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string lines;
  for (int i = 0; i < 8'000; ++i) lines += "^Bline^N of a long file\r\n";  // 200 KB
  bool pagedBeforeTheEnd = false;
  std::thread producer([&] {
    // A write to a reader that has gone fails here instead of ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int descriptor = -1;
    while (descriptor < 0 && std::chrono::steady_clock::now() < deadline) {
      descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails until tavo-view reads
      if (descriptor < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (descriptor < 0) return;
    (void)fcntl(descriptor, F_SETFL, 0);
    for (std::size_t at = 0; at < lines.size();) {
      const ssize_t wrote = write(descriptor, lines.data() + at, lines.size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    while (!FileExists(dir.Path("rec")) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pagedBeforeTheEnd = FileExists(dir.Path("rec"));
    close(descriptor);
  });
  const BinaryResult result = ViewOnTerminal(
      dir, {"in"}, {{"PAGER", kRecorder + " rec"}, {"RECORD_PAGER_BYTES", "1000"}});
  producer.join();
  EXPECT_TRUE(pagedBeforeTheEnd);
  EXPECT_EQ(result.exitStatus, 0);
  const std::optional<Record> record = ReadRecord(dir.Path("rec"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text.size(), 1000u);
}

// Lines typed at the terminal as the input: no pager, which would read the same keys.
TEST(PagerTest, NoneForTypedInput) {
  ScopedTempDir dir;
  BinaryRun run;
  run.program = TAVO_VIEW_BINARY;
  run.workingDirectory = dir.Path("");
  run.environment = {{"PAGER", kRecorder + " rec"}, {"TAVO_PAGER", std::nullopt}};
  run.standardInput = "^Btyped\n\x04";  // a line, then Ctrl-D for the end of the input
  const BinaryResult result = RunOnTerminal(run);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(FileExists(dir.Path("rec")));
  EXPECT_TRUE(result.standardOutput.ends_with("\x1b[0;1mtyped\x1b[0m\n"))
      << result.standardOutput;
}

// --format's warnings reach the terminal after the pager has ended.
TEST(PagerTest, FormatWarningsFollowThePager) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), "a b\r\n\r\nc\r\n");
  const BinaryResult result =
      ViewOnTerminal(dir, {"--format=/J:300 /M:2", "in"}, {{"PAGER", kRecorder + " rec"}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "Option /J: value 300 is not a number from 0 to 255.\n");
  const std::optional<Record> record = ReadRecord(dir.Path("rec"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, "  a b\n\n  c\n");
}

// With no pager, --format shows on the terminal line by line what it shows through one: a line
// that tavo ends with a space, a directive and an empty line among them.
TEST(PagerTest, FormatWithNoPagerShowsEachLine) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), "^Ba^N b\r\n\r\nc ^J\r\n!x: y\r\nd\r\n");
  const BinaryResult result =
      ViewOnTerminal(dir, {"--format", "--no-pager", "--color=always", "in"}, {});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            "    \x1b[0;1ma\x1b[0m b\n\n    c\n\x1b[0;2m!x:\x1b[0m y\n    d\n");
}

TEST(TerminalColourTest, NoColorTermAndColorTerm) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    Environment environment;
    std::string shown;
  } kCases[] = {
      {"Terminal", {}, {}, kColoured},
      {"NoColor", {}, {{"NO_COLOR", "1"}}, kPlain},
      {"EmptyNoColor", {}, {{"NO_COLOR", ""}}, kColoured},
      {"DumbTerminal", {}, {{"TERM", "dumb"}}, kPlain},
      {"AlwaysOnADumbTerminal", {"--color=always"}, {{"TERM", "dumb"}}, kColoured},
      {"AlwaysWithNoColor", {"--color"}, {{"NO_COLOR", "yes"}}, kColoured},
      {"NeverOnATerminal", {"--color=never"}, {}, kPlain},
      {"ColorTermTruecolor", {}, {{"COLORTERM", "truecolor"}}, kTrueColoured},
      {"ColorTerm24bit", {}, {{"COLORTERM", "24bit"}}, kTrueColoured},
      {"ColorTermOther", {}, {{"COLORTERM", "yes"}}, kColoured},
      {"TrueColorOption", {"--true-color"}, {}, kTrueColoured},
      {"TrueColorButNoColor", {"--true-color"}, {{"NO_COLOR", "1"}}, kPlain},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), kInput);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--no-pager");
    arguments.push_back("in");
    const BinaryResult result = ViewOnTerminal(dir, arguments, c.environment);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_EQ(result.standardOutput, c.shown) << c.name;
  }
}

}  // namespace
}  // namespace tavo
