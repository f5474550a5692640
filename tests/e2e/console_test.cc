// End-to-end: what a run writes on the console, line by line, and its exit status, for command
// lines a user types: names as typed, the quiet option, the warnings for what was cut, left out
// or passed over, and names and option text from outside in their console form, in the messages
// of tavo and of tavo-view.
#include <gtest/gtest.h>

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
using testing::BinaryRun;
using testing::Console;
using testing::kBanner;
using testing::MaskSeconds;
using testing::ScopedTempDir;
using testing::WriteBytes;

// The files every row can name.
void WriteFixtures(const ScopedTempDir& dir) {
  WriteBytes(dir.Path("guide.txt"), "one two\r\nthree\r\n");
  WriteBytes(dir.Path("mine.ng"), "one two\r\nthree\r\n");
  // Line 2 goes on past its 255th character; line 3 loses only spaces there, and fits behind the
  // margin once trimmed.
  WriteBytes(dir.Path("long.txt"), "first\r\n" + std::string(250, 'a') + " " +
                                       std::string(53, 'b') + "\r\n" + std::string(251, 'c') +
                                       std::string(53, ' ') + "\r\nlast\r\n");
  // With a margin of 4 the 253 characters of line 1 do not fit in an output line.
  WriteBytes(dir.Path("wide.txt"), std::string(253, 'w') + "\r\n\r\n");
  WriteBytes(dir.Path("ctrlz.txt"),
             "abc\r\nde\x1a"
             "fgh");
  WriteBytes(dir.Path("ctrlz2.txt"), "abc\r\nde\r\n\x1axyz\r\n");
  WriteBytes(dir.Path("padded.txt"), "abc\r\n\x1a\x1a\x1a\x1a");
  std::filesystem::create_directory(testing::NativePath(dir.Path("adir")));
}

struct ConsoleCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string console;  // LF for the console's line end; "S" for the seconds of the report
};

// A whole normal run of `in` into `out` with the lines that follow its report.
std::string NormalRun(const std::string& in, const std::string& out, int lines,
                      const std::string& after = "") {
  return kBanner + Console("Processing " + in + " into " + out + ", " + std::to_string(lines) +
                           " lines in S seconds.\n\n" + after);
}

TEST(ConsoleTest, CommandLinesGiveTheirStatusAndConsoleLines) {
  const std::string refusal = "Cannot process a file into itself.\n";
  const ConsoleCase kCases[] = {
      // Names count as one file by name only when the file system would make them one.
      {"names that differ in case",
       {"mine.ng", "MINE.NG"},
       testing::kOnWindows ? 4 : 0,
       testing::kOnWindows ? Console(refusal) : NormalRun("mine.ng", "MINE.NG", 2)},
      {"names shown as typed",
       {"./guide.txt", "Out.TXT"},
       0,
       NormalRun("./guide.txt", "Out.TXT", 2)},
      // An output named like an option, with its folder in front, is a name.
      {"an output named like an option", {"guide.txt", "./Q", "/Q"}, 0, ""},
      // Quiet: nothing for a run that succeeds, errors and warnings without blank lines.
      {"quiet", {"guide.txt", "out.txt", "/Q"}, 0, ""},
      {"quiet in lower case among options", {"guide.txt", "out.txt", "/j:60/q", "/M:2"}, 0, ""},
      {"quiet refusal", {"guide.txt", "guide.txt", "/Q"}, 4, Console(refusal)},
      {"quiet error",
       {"adir", "out.txt", "/Q"},
       1,
       Console("File adir not found.\n") + (testing::kOnWindows ? "" : "Is a directory.\n")},
      // Cut lines: beyond the 255th character of the input, or of the output line.
      {"a line cut",
       {"long.txt", "out.txt"},
       0,
       NormalRun("long.txt", "out.txt", 4, "Lines cut at 255 characters: 1 (first: line 2).\n")},
      {"lines cut by the margin",
       {"wide.txt", "out.txt", "/Q"},
       0,
       Console("Lines cut at 255 characters: 1 (first: line 1).\n")},
      {"no margin, nothing cut", {"wide.txt", "out.txt", "/Q", "/M:0"}, 0, ""},
      // A Ctrl-Z with more behind it; a Ctrl-Z that pads the end of a file is no loss.
      {"Ctrl-Z inside a line",
       {"ctrlz.txt", "out.txt", "/Q"},
       0,
       Console("Input ended at a Ctrl-Z in line 2; 3 bytes after it were left out.\n")},
      {"Ctrl-Z at a line start",
       {"ctrlz2.txt", "out.txt", "/Q"},
       0,
       Console("Input ended at a Ctrl-Z in line 3; 5 bytes after it were left out.\n")},
      {"Ctrl-Z padding", {"padded.txt", "out.txt", "/Q"}, 0, ""},
      // Option text that is no option, or a value that is no setting.
      {"a short option",
       {"guide.txt", "out.txt", "-w", "60", "/Q"},
       0,
       Console("Options not understood: -W60.\n")},
      {"a long option",
       {"guide.txt", "out.txt", "--width=60", "/Q"},
       0,
       Console("Options not understood: --WIDTH=60.\n")},
      {"a key without its slash",
       {"guide.txt", "out.txt", "J:60", "/Q"},
       0,
       Console("Options not understood: J:60.\n")},
      {"a strategy that is none",
       {"guide.txt", "out.txt", "/T:X/T:L", "/Q"},
       0,
       Console("Options not understood: /T:X/T:L.\n")},
      {"keys taken out once each",
       {"guide.txt", "out.txt", "/J:60/J:70/Q/Q", "/T:R"},
       0,
       Console("Options not understood: /J:70/Q.\n")},
      {"a width that is no number",
       {"guide.txt", "out.txt", "/J:abc", "/Q"},
       0,
       Console("Option /J: value ABC is not a number from 0 to 255.\n")},
      {"a margin out of range",
       {"guide.txt", "out.txt", "/M:300", "/Q"},
       0,
       Console("Option /M: value 300 is not a number from 0 to 255.\n")},
      {"a width with no value",
       {"guide.txt", "out.txt", "/Q/J:"},
       0,
       Console("Option /J: value  is not a number from 0 to 255.\n")},
      // Every kind once, in this order, behind the report.
      {"all the warnings",
       {"long.txt", "out.txt", "-x", "/J:999", "/M:1e"},
       0,
       NormalRun("long.txt", "out.txt", 4,
                 "Lines cut at 255 characters: 1 (first: line 2).\n"
                 "Options not understood: -X.\n"
                 "Option /J: value 999 is not a number from 0 to 255.\n"
                 "Option /M: value 1E is not a number from 0 to 255.\n")},
  };
  for (const ConsoleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFixtures(dir);
    const BinaryResult result = testing::RunTavoBinary(testing::InDir(dir, c.arguments));
    EXPECT_EQ(result.exitStatus, c.status);
    std::string console = MaskSeconds(result.standardError);
    // Windows words its reasons in its own way: only that there is one is checked there.
    if (testing::kOnWindows && c.status == 1) console = console.substr(0, c.console.size());
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(result.standardOutput, "");
  }
}

// A name or a piece of option text, the console form of it and that of its capitals (tavo
// reads option text in capitals). A name with these bytes cannot be passed to a Windows program
// or made there: the test passes every row to each message where the system lets it.
struct OutsideCase {
  const char* name;
  std::string text;
  std::string shown;
  std::string shownInCapitals;
  bool passedOnWindows = true;  // valid UTF-8, which a Windows command line carries unchanged
  bool fileOnWindows = false;   // a name Windows can give a file
};

std::vector<OutsideCase> OutsideCases() {
  std::vector<OutsideCase> cases = {
      {"OSC 52 in a name", "x\x1B]52;c;SGVsbG8=\x07.txt", "x\\x1B]52;c;SGVsbG8=\\x07.txt",
       "X\\x1B]52;C;SGVSBG8=\\x07.TXT"},
      {"screen cleared", "/\x1B[2J", "/\\x1B[2J", "/\\x1B[2J"},
      {"title set", "nofile\x1B[2J\x1B]0;pwn\x07", "nofile\\x1B[2J\\x1B]0;pwn\\x07",
       "NOFILE\\x1B[2J\\x1B]0;PWN\\x07"},
      {"tab", "tab\tx", "tab\\x09x", "TAB\\x09X"},
      {"DEL", "del\x7F", "del\\x7F", "DEL\\x7F", true, true},
      {"lone CSI", "csi\x9Bm", "csi\\x9Bm", "CSI\\x9BM", false},
      {"CSI in UTF-8", "csi\xC2\x9Bm", "csi\\xC2\\x9Bm", "CSI\\xC2\\x9BM", true, true},
      {"UTF-8 name", "přehled-ě.txt", "přehled-ě.txt", "PřEHLED-ě.TXT", true, true},
      {"Latin-1 name", "caf\xE9.txt", "caf\xE9.txt", "CAF\xE9.TXT", false},
      {"Windows path", "C:\\dir\\f.txt", "C:\\dir\\f.txt", "C:\\DIR\\F.TXT"},
  };
  // Every C0 byte but NUL, which no command line can carry, in one name.
  OutsideCase c0{"every C0 byte", "c0<", "c0<", "C0<"};
  for (int byte = 1; byte < 0x20; ++byte) {
    const char hex[] = "0123456789ABCDEF";
    c0.text += static_cast<char>(byte);
    for (std::string* shown : {&c0.shown, &c0.shownInCapitals}) {
      *shown += std::string("\\x") + hex[byte >> 4] + hex[byte & 0xF];
    }
  }
  c0.text += ">";
  c0.shown += ">";
  c0.shownInCapitals += ">";
  cases.push_back(c0);
  return cases;
}

// The first line of a message, and the system's reason behind it, which only POSIX systems
// word alike.
void ExpectMessage(const BinaryResult& result, int status, const std::string& message,
                   const std::string& reason) {
  EXPECT_EQ(result.exitStatus, status);
  const std::string line = Console(message + "\n");
  if (testing::kOnWindows) {
    EXPECT_EQ(result.standardError.substr(0, line.size()), line);
  } else {
    EXPECT_EQ(result.standardError, line + Console(reason));
  }
}

TEST(ConsoleTest, OutsideTextInItsConsoleFormInEveryMessage) {
  const std::string kMissing = "No such file or directory.\n";
  const std::string kViewUsage =
      "Usage: tavo-view [--color[=WHEN]] [--true-color] [--codepage=PAGE] [--text-only]\n"
      "                 [--html] [--format[=OPTIONS]] [--no-pager] [FILE]\n"
      "Try tavo-view --help for more.\n";
  for (const OutsideCase& c : OutsideCases()) {
    SCOPED_TRACE(c.name);
    if (testing::kOnWindows && !c.passedOnWindows) continue;
    ScopedTempDir dir;
    WriteFixtures(dir);
    const auto tavo = [&](std::vector<std::string> arguments) {
      return testing::RunTavoBinary(testing::InDir(dir, std::move(arguments)));
    };
    const auto view = [&](std::vector<std::string> arguments) {
      BinaryRun run = testing::InDir(dir, std::move(arguments));
      run.program = TAVO_VIEW_BINARY;
      return testing::RunTavoBinary(run);
    };
    ExpectMessage(tavo({c.text, "out.txt", "/Q"}), 1, "File " + c.shown + " not found.", kMissing);
    ExpectMessage(tavo({"guide.txt", "nodir/" + c.text, "/Q"}), 2,
                  "Unable to create nodir/" + c.shown + ".", kMissing);
    // As option text, and as the value of /J: where no '/' or space ends it first.
    std::vector<std::string> options = {"guide.txt", "out.txt", "/Q", c.text};
    std::string warnings = "Options not understood: " + c.shownInCapitals + ".\n";
    if (c.text.find_first_of("/ ") == std::string::npos) {
      options.push_back("/J:" + c.text);
      warnings += "Option /J: value " + c.shownInCapitals + " is not a number from 0 to 255.\n";
    }
    const BinaryResult warned = tavo(options);
    EXPECT_EQ(warned.exitStatus, 0);
    EXPECT_EQ(warned.standardError, Console(warnings));
    ExpectMessage(view({c.text}), 1, "File " + c.shown + " not found.", kMissing);
    const BinaryResult unknown = view({"--" + c.text});
    EXPECT_EQ(unknown.exitStatus, 64);
    EXPECT_EQ(unknown.standardError,
              Console("Unknown option \"--" + c.shown + "\".\n" + kViewUsage));
    // The "Processing" line of a file by that name, where the system can make one.
    const bool makeable =
        c.text.find('/') == std::string::npos && (!testing::kOnWindows || c.fileOnWindows);
    if (!makeable) continue;
    WriteBytes(dir.Path(c.text), "one\r\n");
    const BinaryResult processed = tavo({c.text, "out.txt"});
    EXPECT_EQ(processed.exitStatus, 0);
    EXPECT_EQ(MaskSeconds(processed.standardError), NormalRun(c.shown, "out.txt", 1));
  }
}

}  // namespace
}  // namespace tavo
