// End-to-end: the built tavo-view run as a user would, on files tavo formatted and on files with
// every kind of byte, its output compared as bytes, its messages and its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_binary.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::ReadBytes;
using testing::RunTavoBinary;
using testing::ScopedTempDir;
using testing::WriteBytes;
using namespace std::string_literals;

// The line end of the viewer's output and messages on the system the tests run on.
const std::string kEnd = testing::kOnWindows ? "\r\n" : "\n";

// `text` with every LF as the system's line end.
std::string Lines(const std::string& text) {
  // With CR LF as kEnd, "a\nb\n" becomes "a\r\nb\r\n". Expected texts therefore use LF alone: one
  // that already had CR LF would get a second CR.
  std::string lines;
  for (const char c : text) c == '\n' ? lines += kEnd : lines += c;
  return lines;
}

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

BinaryResult RunView(const ScopedTempDir& dir, std::vector<std::string> arguments,
                     std::optional<std::string> standardInput = std::nullopt,
                     Environment environment = {}) {
  BinaryRun run;
  run.program = TAVO_VIEW_BINARY;
  run.arguments = std::move(arguments);
  run.workingDirectory = dir.Path("");
  run.standardInput = std::move(standardInput);
  run.environment = std::move(environment);
  return RunTavoBinary(run);
}

const std::string kUsage =
    "Usage: tavo-view [--color[=WHEN]] [--true-color] [--codepage=PAGE] [--text-only]\n"
    "                 [--html] [--format[=OPTIONS]] [--no-pager] [FILE]\n"
    "Try tavo-view --help for more.\n";

// The guide, and a sample of colours, box drawing and code page characters, formatted by tavo
// and shown in each format.
TEST(ViewGoldenTest, FilesFormattedByTavo) {
  const std::string fixtures = TAVO_FIXTURES;
  // `name` serves twice: "guide" names the formatted guide.txt and begins the name of the golden
  // file guide.view-plain.expected.
  const struct {
    std::string source;
    const char* name;
  } kFiles[] = {
      {TAVO_EXAMPLES "/guide.txt", "guide"},
      {fixtures + "/view_sample.txt", "view_sample"},
  };
  // With no option the plain form is expected, because the output is captured and does not go to a
  // terminal.
  const struct {
    std::vector<std::string> options;
    const char* golden;
  } kFormats[] = {
      {{"--color=always"}, ".view-terminal.expected"},
      {{}, ".view-plain.expected"},
      {{"--html"}, ".view-html.expected"},
  };
  for (const auto& file : kFiles) {
    ScopedTempDir dir;
    BinaryRun format;
    format.arguments = {file.source, dir.Path(std::string(file.name) + ".txt")};
    // Each comparison below needs the formatted file, so a failure here ends the test at once.
    ASSERT_EQ(RunTavoBinary(format).exitStatus, 0) << file.name;
    for (const auto& c : kFormats) {
      // The file name goes behind the options, and the options are needed again for the next file,
      // so a copy is extended.
      std::vector<std::string> arguments = c.options;
      arguments.push_back(std::string(file.name) + ".txt");
      const BinaryResult result = RunView(dir, arguments);
      const std::string golden = std::string(file.name) + c.golden;
      EXPECT_EQ(result.exitStatus, 0) << golden;
      EXPECT_EQ(result.standardError, "") << golden;
      // Compared inside EXPECT_TRUE, so a mismatch reports the golden file's name and does not
      // print two whole files.
      EXPECT_TRUE(result.standardOutput == Lines(ReadBytes(fixtures + "/" + golden))) << golden;
    }
  }
}

TEST(ViewInputTest, LinesAsTavoReadsThem) {
  // CR LF, a lone CR and a lone LF each end a line, blanks before the line end are dropped, and a
  // last line without an end gets one. Byte 0x1A ends the input, though the 'b' before it still
  // counts. Of 300 characters the first 255 are shown and the rest is dropped, not wrapped. The
  // last input needs the s suffix: without it the string would stop at its zero byte.
  const struct {
    const char* name;
    std::string input;
    std::string shown;
  } kCases[] = {
      {"Empty", "", ""},
      {"LineEnds", "a   \r\nb\rc\nd", "a\nb\nc\nd\n"},
      {"FinalLineEnd", "a\r\n", "a\n"},
      {"EmptyLast", "a\r\n\r\n", "a\n\n"},
      {"CtrlZEndsTheInput",
       "a\r\nb\x1A"
       "c\r\nd\r\n",
       "a\nb\n"},
      {"CutAt255", std::string(300, 'x') + "\r\ny", std::string(255, 'x') + "\ny\n"},
      {"ControlBytes",
       "\x1b[2J\x1b]0;x\x07\x08\x7f\x9b"
       "1m\x00!\r\n"s,
       "←[2J←]0;x•◘⌂¢1m !\n"},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), c.input);
    // No input here has an attribute code or a directive, so both modes must give the same bytes:
    // an escape byte from the file comes out as '←' even when colour is on.
    for (const char* colour : {"--color=never", "--color=always"}) {
      const BinaryResult result = RunView(dir, {colour, "in"});
      EXPECT_EQ(result.exitStatus, 0) << c.name;
      EXPECT_EQ(result.standardOutput, Lines(c.shown)) << c.name << " " << colour;
    }
  }
}

TEST(ViewInputTest, StandardInputForADashOrNoFile) {
  ScopedTempDir dir;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    // Byte 0x10 is code 16, '►', and '^B' leaves no trace in the captured plain output.
    const BinaryResult result = RunView(dir, arguments, "^Bx^N \x10\r\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, Lines("x ►\n"));
  }
  const BinaryResult page = RunView(dir, {"--html"}, "x\r\n");
  // With no file name to show, the page title falls back on these words.
  EXPECT_NE(page.standardOutput.find("<title>standard input</title>"), std::string::npos);
}

// An output many times what the viewer holds comes out whole: where part of the held output is
// written, in a write that ends on a round offset, and the rest kept, no byte is lost or written
// twice. The guide's lines one after another show as the guide shows, over and over.
TEST(ViewOutputTest, LongOutputWrittenWhole) {
  const std::string guide = ReadBytes(TAVO_EXAMPLES "/guide.txt");
  ASSERT_TRUE(guide.ends_with("\n"));
  constexpr int kCopies = 3000;  // some 3 MB of output, held 640 KiB at a time
  std::string copies;
  for (int i = 0; i < kCopies; ++i) copies += guide;
  ScopedTempDir dir;
  WriteBytes(dir.Path("guide.txt"), guide);
  WriteBytes(dir.Path("copies.txt"), copies);
  for (const char* colour : {"--color=never", "--color=always"}) {
    const BinaryResult one = RunView(dir, {colour, "guide.txt"});
    const BinaryResult all = RunView(dir, {colour, "copies.txt"});
    std::string expected;
    for (int i = 0; i < kCopies; ++i) expected += one.standardOutput;
    EXPECT_EQ(all.exitStatus, 0) << colour;
    EXPECT_EQ(all.standardOutput.size(), expected.size()) << colour;
    EXPECT_TRUE(all.standardOutput == expected) << colour;
  }
}

TEST(ViewOutputTest, AutoColourWritesPlainTextToAFile) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), "!x\r\n^Bbold^N ^A1Ecolour\r\n");
  // Without --color the captured output is plain: the codes vanish, but the directive line "!x"
  // stays.
  const BinaryResult automatic = RunView(dir, {"in"});
  EXPECT_EQ(automatic.standardOutput, Lines("!x\nbold colour\n"));
  // --text-only removes "!x" together with its line end, and --color=always brings the sequences
  // although the output is no terminal.
  const BinaryResult textOnly = RunView(dir, {"--text-only", "--color=always", "in"});
  EXPECT_EQ(textOnly.standardOutput, Lines("\x1b[0;1mbold\x1b[0m \x1b[0;93;44mcolour\x1b[0m\n"));
  WriteBytes(dir.Path("850"), "\xD5\xF0\r\n");
  // The file is named like the option's value: the first "850" is taken as the code page and the
  // second as the file, while below a lone "850" is the file, read in page 437.
  EXPECT_EQ(RunView(dir, {"--codepage", "850", "850"}).standardOutput, Lines("ı‐\n"));
  EXPECT_EQ(RunView(dir, {"850"}).standardOutput, Lines("╒≡\n"));
}

// Without a terminal: --color=always colours whatever NO_COLOR and TERM say, COLORTERM and
// --true-color choose 24-bit colours, and auto writes plain text with no pager.
TEST(ViewOutputTest, ColourConventionsWithoutATerminal) {
  const std::string coloured = "\x1b[0;2m!x:\x1b[0m \x1b[0;93;44mc\x1b[0m\n";
  const std::string trueColoured =
      "\x1b[0;2m!x:\x1b[0m \x1b[0;38;2;255;255;85;48;2;0;0;170mc\x1b[0m\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    Environment environment;
    std::string shown;
  } kCases[] = {
      {"AlwaysWithNoColor", {"--color=always"}, {{"NO_COLOR", "1"}}, coloured},
      {"AlwaysOnADumbTerminal", {"--color=always"}, {{"TERM", "dumb"}}, coloured},
      {"ColorTerm", {"--color=always"}, {{"COLORTERM", "truecolor"}}, trueColoured},
      {"TrueColorOption", {"--color=always", "--true-color"}, {{"COLORTERM", ""}}, trueColoured},
      {"AutoOnAFile", {"--true-color"}, {{"COLORTERM", "24bit"}}, "!x: c\n"},
      {"NoPagerOnAFile",
       {},
       {{"PAGER", "/no/such/pager"}, {"TAVO_PAGER", std::nullopt}},
       "!x: c\n"},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), "!x: ^A1Ec\r\n");
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("in");
    const BinaryResult result = RunView(dir, arguments, std::nullopt, c.environment);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_EQ(result.standardError, "") << c.name;
    EXPECT_EQ(result.standardOutput, Lines(c.shown)) << c.name;
  }
}

// --format shows what `tavo - - OPTIONS /Q | tavo-view` shows, and tavo's warnings.
TEST(ViewFormatTest, SameAsTavoThroughAPipe) {
  const std::string fixtures = TAVO_FIXTURES;
  ScopedTempDir dir;
  // Lines cut at 255 characters, and a Ctrl-Z with text behind it.
  WriteBytes(dir.Path("losses.txt"), "a^Bb^N\r\n" + std::string(300, 'x') + " y\r\nc d\x1A e\r\n");
  const std::string files[] = {
      TAVO_EXAMPLES "/guide.txt",      fixtures + "/view_sample.txt",
      fixtures + "/view_browser.txt",  fixtures + "/layout_first.txt",
      fixtures + "/layout_second.txt", dir.Path("losses.txt"),
  };
  const struct {
    std::vector<std::string> tavoOptions;
    std::string formatOption;
    std::vector<std::vector<std::string>> viewOptions;
  } kOptions[] = {
      {{}, "--format", {{"--color=always"}, {}, {"--html"}, {"--text-only", "--color=always"}}},
      {{"/J:60", "/T:L"}, "--format=/J:60 /T:L", {{"--color=always"}}},
      {{"/J:", "40", "/M:0", "/t:o"}, "--format=/J: 40 /M:0 /t:o", {{"--color=always"}}},
      {{"/X", "/J:300"}, "--format=/X /J:300", {{"--color=always"}}},
  };
  for (const std::string& file : files) {
    for (const auto& options : kOptions) {
      BinaryRun tavo;
      tavo.arguments = {"-", "-"};
      tavo.arguments.insert(tavo.arguments.end(), options.tavoOptions.begin(),
                            options.tavoOptions.end());
      tavo.arguments.push_back("/Q");
      tavo.inputFrom = file;
      const BinaryResult formatted = RunTavoBinary(tavo);
      ASSERT_EQ(formatted.exitStatus, 0) << file;
      for (const std::vector<std::string>& view : options.viewOptions) {
        const std::string name =
            file + " " + options.formatOption + " " + (view.empty() ? std::string() : view[0]);
        const BinaryResult piped = RunView(dir, view, formatted.standardOutput);
        std::vector<std::string> arguments = view;
        arguments.push_back(options.formatOption);
        arguments.push_back("-");
        BinaryRun direct;
        direct.program = TAVO_VIEW_BINARY;
        direct.arguments = arguments;
        direct.inputFrom = file;
        const BinaryResult result = RunTavoBinary(direct);
        EXPECT_EQ(result.exitStatus, 0) << name;
        EXPECT_TRUE(result.standardOutput == piped.standardOutput) << name;
        EXPECT_EQ(result.standardError, formatted.standardError) << name;
      }
    }
  }
}

// Lines that tavo writes with spaces at their end, where a command was taken out behind a space
// or a line was cut at 255 characters behind one, show without them, as tavo-view shows tavo's
// output; with a colour on, those spaces would show.
TEST(ViewFormatTest, HeldLinesEndingInSpacesAsTavoThroughAPipe) {
  ScopedTempDir dir;
  const std::string input = "abc ^J\r\n^A1Ex   ^J\r\n   ^J\r\n!x: ^J\r\n" + std::string(250, 'x') +
                            " " + std::string(20, 'y') + "\r\nlast\r\n";
  WriteBytes(dir.Path("spaces.txt"), input);
  BinaryRun tavo;
  tavo.arguments = {"-", "-", "/Q"};
  tavo.inputFrom = dir.Path("spaces.txt");
  const BinaryResult formatted = RunTavoBinary(tavo);
  ASSERT_EQ(formatted.exitStatus, 0);
  // The input does give lines that end in a space.
  ASSERT_NE(formatted.standardOutput.find(" \r\n"), std::string::npos);
  for (const char* colour : {"--color=always", "--color=never"}) {
    const BinaryResult piped = RunView(dir, {colour}, formatted.standardOutput);
    BinaryRun direct;
    direct.program = TAVO_VIEW_BINARY;
    direct.arguments = {colour, "--format", "-"};
    direct.inputFrom = dir.Path("spaces.txt");
    const BinaryResult result = RunTavoBinary(direct);
    EXPECT_EQ(result.exitStatus, 0) << colour;
    EXPECT_TRUE(result.standardOutput == piped.standardOutput) << colour;
  }
}

TEST(ViewMessagesTest, HelpAndVersionOnStandardOutput) {
  ScopedTempDir dir;
  const BinaryResult help = RunView(dir, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.standardOutput.starts_with(Lines("Usage: tavo-view [OPTIONS] [FILE]\n")));
  EXPECT_EQ(help.standardError, "");
  const BinaryResult version = RunView(dir, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // TAVO_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
  EXPECT_EQ(version.standardOutput, Lines("tavo-view " TAVO_VERSION "\n(C) The TAVO authors\n"));
  EXPECT_EQ(version.standardError, "");
}

TEST(ViewMessagesTest, UsageErrorsEndWithStatus64) {
  ScopedTempDir dir;
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } kCases[] = {
      {{"--bogus"}, "Unknown option \"--bogus\".\n"},
      {{"--color=sometimes", "x"}, "--color takes auto, always or never, not \"sometimes\".\n"},
      {{"--codepage"}, "--codepage needs a value: 437 or 850.\n"},
      {{"a", "b"}, "Only one FILE can be shown: \"b\" is a second one.\n"},
  };
  for (const auto& c : kCases) {
    const BinaryResult result = RunView(dir, c.arguments);
    // 64 is EX_USAGE of sysexits.h, kept apart from 1 for input that cannot be opened and 3 for a
    // failed write.
    EXPECT_EQ(result.exitStatus, 64) << c.message;
    EXPECT_EQ(result.standardError, Lines(c.message + kUsage));
    EXPECT_EQ(result.standardOutput, "");
  }
}

TEST(ViewMessagesTest, InputThatCannotBeOpened) {
  ScopedTempDir dir;
  // The name exists but cannot be read as a file, so opening or reading it has to fail for another
  // reason than a missing name.
  std::filesystem::create_directory(dir.Path("folder"));
  const struct {
    const char* name;
    const char* reason;  // as POSIX systems give it
  } kCases[] = {
      {"missing.txt", "No such file or directory."},
      {"folder", "Is a directory."},
  };
  for (const auto& c : kCases) {
    const BinaryResult result = RunView(dir, {c.name});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(result.standardOutput, "");
    // The first line says "not found" for the folder as well; only the second line tells the two
    // cases apart.
    const std::string first = "File " + std::string(c.name) + " not found." + kEnd;
    if (testing::kOnWindows) {
      // Windows words its reasons in the language of the system: a second line, a sentence.
      EXPECT_TRUE(result.standardError.starts_with(first)) << result.standardError;
      // The 3 stands for the full stop and the CR LF, so the reason must have at least one
      // character besides them.
      EXPECT_GT(result.standardError.size(), first.size() + 3) << result.standardError;
      EXPECT_TRUE(result.standardError.ends_with("." + kEnd)) << result.standardError;
    } else {
      EXPECT_EQ(result.standardError, first + c.reason + kEnd);
    }
  }
}

// The message is followed by the system's reason, as tavo gives it.
TEST(ViewMessagesTest, WriteThatFailsEndsWithStatus3AndTheReason) {
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /dev/full";
  ScopedTempDir dir;
  WriteBytes(dir.Path("in"), "text\r\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"in"}, std::vector<std::string>{"--html", "in"},
        std::vector<std::string>{"--help"}}) {
    BinaryRun run;
    run.program = TAVO_VIEW_BINARY;
    run.arguments = arguments;
    run.workingDirectory = dir.Path("");
    run.appendOutputTo = "/dev/full";
    const BinaryResult result = RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 3) << arguments[0];
    EXPECT_EQ(result.standardError, "Disk IO Error.\nNo space left on device.\n");
  }
}

}  // namespace
}  // namespace tavo
