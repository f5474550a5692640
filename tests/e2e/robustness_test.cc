// End-to-end robustness: hostile files and option text through the built executable. Whatever
// the bytes, a run exits 0 and writes only lines of at most 255 characters, each ended by CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::ReadBytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

constexpr std::size_t kMaxLine = 255;
constexpr char kCtrlZ = 26;

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Every byte value from 0 to 255, `rounds` times over, less those in `left_out`.
std::string AllByteValues(int rounds, const std::string& left_out = "") {
  std::string bytes;
  for (int round = 0; round < rounds; ++round) {
    for (int value = 0; value < 256; ++value) {
      const char c = static_cast<char>(value);
      if (left_out.find(c) == std::string::npos) bytes += c;
    }
  }
  return bytes;
}

// Words and spaces with no line end anywhere: one line, of which the reader keeps 255 characters.
std::string NoLineEnd(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "word ";
  return text.substr(0, size);
}

// The lines of `output`, each checked to end in CR LF and to hold at most 255 characters.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t cr = output.find('\r', start);
    EXPECT_NE(cr, std::string::npos) << "last line has no CR LF";
    if (cr == std::string::npos) break;
    EXPECT_EQ(output.substr(cr, 2), "\r\n") << "CR without LF at byte " << cr;
    EXPECT_LE(cr - start, kMaxLine) << "line " << lines.size() + 1 << " is too long";
    lines.push_back(output.substr(start, cr - start));
    start = cr + 2;
  }
  return lines;
}

TEST(RobustnessTest, HostileInputsGiveOnlyShortCrLfLines) {
  const std::string options255 = "/J:" + std::string(252, '9');
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> options;
    std::size_t expectedLines;
  } kCases[] = {
      // The first Ctrl-Z (byte 26) ends the input: LF (10) and CR (13) cut bytes 0-25 into
      // three lines.
      {"all byte values, ending at the first Ctrl-Z", AllByteValues(4), {}, 3},
      // Two line ends a round: a LF and a lone CR.
      {"all byte values but Ctrl-Z, read through", AllByteValues(4, std::string(1, kCtrlZ)), {}, 9},
      {"all byte values at the widest settings",
       AllByteValues(4, std::string(1, kCtrlZ)),
       {"/J:255", "/M:255", "/T:O"},
       9},
      {"100 KB without a line end", NoLineEnd(100'000), {}, 1},
      {"100 KB without a line end, no margin", NoLineEnd(100'000), {"/M:0", "/J:255"}, 1},
      {"caret runs and display-code runs",
       Repeat("^", 255) + "\r\n" + Repeat("^", 254) + "\r\n" + Repeat("^A", 127) + "\r\n" +
           Repeat("^A", 127) + "^\r\n" + Repeat("^A ", 85) + "\r\n" + Repeat("^C ", 85) +
           "\r\nlast\r\n",
       {},
       7},
      {"caret runs justified to 255 with no margin",
       Repeat("^A ", 85) + "\r\n" + Repeat("^^ ", 85) + "\r\n" + Repeat("^", 255) + "\r\nlast\r\n",
       {"/J:255", "/M:0", "/T:L"},
       4},
      {"margin and width of 255 set by embedded commands",
       "^S255M^S255J\r\n^S255J " + Repeat("ab ", 84) + "\r\n" + Repeat("cd ", 85) + "\r\nend\r\n",
       {},
       4},
      {"option text of 255 characters", "one two\r\nthree four\r\n", {options255}, 2},
      {"option text well past 255 characters, many parameters",
       "one two\r\nthree four\r\n",
       {Repeat("/J:", 60), Repeat("x", 300), "/M:", Repeat("9", 200), "/T:L"},
       2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBytes(dir.Path("in"), c.input);
    testing::BinaryRun run;
    run.arguments = {"in", "out"};
    run.arguments.insert(run.arguments.end(), c.options.begin(), c.options.end());
    run.workingDirectory = dir.Path("");
    const BinaryResult result = testing::RunTavoBinary(run);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    const std::string output = ReadBytes(dir.Path("out"));
    EXPECT_EQ(output.find(kCtrlZ), std::string::npos);
    EXPECT_EQ(OutputLines(output).size(), c.expectedLines);
  }
}

}  // namespace
}  // namespace tavo
