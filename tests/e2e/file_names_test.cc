// End-to-end: file names as the file system sees them. Two names are refused only when they
// lead to one file, however it is spelled, and a name outside ASCII opens, is created and shows
// on the console as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/transcript.h"

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::kBanner;
using testing::MaskSeconds;
using testing::ReadBytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

// The whole of standard error for a refused run; no banner goes before it.
const std::string kRefusal = testing::Console("Cannot process a file into itself.\n");

// In the unnamed namespace, so a helper of the same name in another test file does not clash with
// it at link time.
BinaryResult RunIn(const ScopedTempDir& dir, std::vector<std::string> arguments) {
  return testing::RunTavoBinary(testing::InDir(dir, std::move(arguments)));
}

// Turns "sub/a.txt" into "sub\a.txt". On Windows alone does the result still name the same file;
// elsewhere a backslash is an ordinary character of a name.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Changes the bytes from a to z and no others, whatever the locale. The bytes of a UTF-8 character
// outside ASCII lie beyond that range, so such a character in the path of the temporary directory
// stays whole.
std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The names in the directory, as UTF-8.
std::set<std::string> Listing(const ScopedTempDir& dir) {
  // A set, because a directory is listed in no fixed order.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testing::NativePath(dir.Path(""))))
    names.insert(testing::Utf8Path(entry.path().filename()));
  return names;
}

// The counterpart to the refusals: an output that already exists is no reason to refuse, as long
// as it is another file.
TEST(FileIdentityTest, TwoDifferentExistingFilesAreFormatted) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("a.txt"), "one\r\n");
  // 28 bytes, against 9 in the new output. If the file were written over without being emptied
  // first, the rest of the old text would show.
  WriteBytes(dir.Path("b.txt"), "an older and longer output\r\n");
  const BinaryResult result = RunIn(dir, {"a.txt", "b.txt"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(MaskSeconds(result.standardError),
            kBanner + testing::Console("Processing a.txt into b.txt, 1 lines in S seconds.\n\n"));
  EXPECT_EQ(ReadBytes(dir.Path("a.txt")), "one\r\n");
  EXPECT_EQ(ReadBytes(dir.Path("b.txt")), "    one\r\n");
}

// One row for ExpectRefused: a label for the failure message and the two names as typed. The names
// are strings because some are made from the path of the temporary directory.
struct Spelling {
  const char* name;
  std::string input;
  std::string output;
};

// Expects a refusal for each pair. The caller must have written "keep\r\n" to a.txt in `dir`, and
// each row must lead to that file by both names.
void ExpectRefused(const ScopedTempDir& dir, const std::vector<Spelling>& spellings) {
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.name);
    const BinaryResult result = RunIn(dir, {spelling.input, spelling.output});
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardError, kRefusal);
    EXPECT_EQ(result.standardOutput, "");
  }
  // Checked once, after the last row: no run puts the content back, so harm done by an earlier one
  // would still be seen.
  EXPECT_EQ(ReadBytes(dir.Path("a.txt")), "keep\r\n");
}

TEST(FileIdentityTest, OneFileByAnotherSpellingIsRefused) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("a.txt"), "keep\r\n");
  // The folder has to exist, or "sub/../a.txt" would lead nowhere on systems that walk a path step
  // by step.
  std::filesystem::create_directory(testing::NativePath(dir.Path("sub")));
  ExpectRefused(dir, {
                         {"full path as output", "a.txt", dir.Path("a.txt")},
                         {"full path as input", dir.Path("a.txt"), "a.txt"},
                         {"through a folder and back", "a.txt", "sub/../a.txt"},
                     });
}

// Here one of the names is a stream, so the text of the names says nothing; the file behind the
// stream has to be compared with the one named.
TEST(FileIdentityTest, StandardStreamsOnTheOtherFileAreRefused) {
  ScopedTempDir dir;
  WriteBytes(dir.Path("a.txt"), "keep\r\n");
  // In the last row the run would otherwise append its output to the very file it is still
  // reading.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool inputFromFile;  // otherwise standard output appends to it
  } kCases[] = {
      {"standard input is the output file", {"-", "a.txt"}, true},
      {"standard input, named, is the output file", {"/dev/stdin", "./a.txt"}, true},
      {"standard output appends to the input file", {"a.txt", "-"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::BinaryRun run;
    run.arguments = c.arguments;
    // The relative names are looked up from here. The next statement then puts a.txt behind one
    // stream: standard input for the first two rows, standard output for the third.
    run.workingDirectory = dir.Path("");
    (c.inputFromFile ? run.inputFrom : run.appendOutputTo) = dir.Path("a.txt");
    const BinaryResult result = testing::RunTavoBinary(run);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardError, kRefusal);
    // Checked in each row, since the rows share one file and the next needs it unharmed.
    EXPECT_EQ(ReadBytes(dir.Path("a.txt")), "keep\r\n");
  }
}

TEST(FileIdentityTest, WindowsSpellingsOfOneFileAreRefused) {
  if (!testing::kOnWindows) {
    GTEST_SKIP() << "backslashes and case-blind names spell one file only on Windows";
  }
  ScopedTempDir dir;
  WriteBytes(dir.Path("a.txt"), "keep\r\n");
  std::filesystem::create_directory(testing::NativePath(dir.Path("sub")));
  // Case, backslashes and the way through a folder are tried singly and together, so that handling
  // one of them alone does not pass.
  ExpectRefused(dir, {
                         {"other case and a folder", "a.txt", "./A.TXT"},
                         {"backslash folder", "a.txt", ".\\a.txt"},
                         {"backslash folder, other case", ".\\A.txt", "a.TXT"},
                         {"through a folder and back", "a.txt", "sub\\..\\A.txt"},
                         {"full path in backslashes", "a.txt", Backslashed(dir.Path("a.txt"))},
                         {"full path in capitals", UpperAscii(dir.Path("a.txt")), "a.txt"},
                     });
}

TEST(FileNameTest, NamesOutsideAsciiOpenAreCreatedAndShowAsTyped) {
  // The names are spelled as UTF-8 bytes, so they do not depend on the encoding of this source. A
  // hex escape takes in all hex digits behind it: a letter from a to f right after one would need
  // the literal split.
  const struct {
    const char* name;
    std::string input;
    std::string output;
  } kCases[] = {
      {"Latin", "\xC3\xA9t\xC3\xA9.txt", "r\xC3\xA9sum\xC3\xA9.out"},           // été, résumé
      {"Cyrillic", "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82.txt",              // текст
       "\xD0\xB2\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4.out"},                         // выход
      {"CJK", "\xE6\x96\x87\xE6\x9B\xB8.txt", "\xE5\x87\xBA\xE5\x8A\x9B.out"},  // 文書, 出力
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBytes(dir.Path(c.input), "first\r\nsecond\r\n");
    const BinaryResult result = RunIn(dir, {c.input, c.output});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(MaskSeconds(result.standardError),
              kBanner + testing::Console("Processing " + c.input + " into " + c.output +
                                         ", 2 lines in S seconds.\n\n"));
    // Exactly these two names: one created in a wrong encoding, or a file left over, would make
    // the sets differ.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{c.input, c.output}));
    EXPECT_EQ(ReadBytes(dir.Path(c.output)), "    first\r\n    second\r\n");

    // The refusal has to work for such names as well, with the input now known to open.
    const BinaryResult again = RunIn(dir, {c.input, c.input});
    EXPECT_EQ(again.exitStatus, 4);
    EXPECT_EQ(again.standardError, kRefusal);
  }
}

TEST(FileNameTest, MissingInputOutsideAsciiIsNamedAsTyped) {
  ScopedTempDir dir;
  const std::string missing = "\xD0\xBD\xD0\xB5\xD1\x82.txt";  // нет.txt
  const BinaryResult result = RunIn(dir, {missing, "out.txt"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string transcript = result.standardError;
  // The transcript up to the message. The reason behind it is worded by the system and is left out
  // of the comparison.
  const std::string front =
      kBanner + testing::Console("Processing " + missing + " into out.txt\n\nFile " + missing +
                                 " not found.\n");
  // A transcript shorter than this gives a shorter piece and fails the comparison; it does not
  // throw.
  EXPECT_EQ(transcript.substr(0, front.size()), front);
  // The directory began empty and must still be so: neither the missing input nor the output was
  // created.
  EXPECT_EQ(Listing(dir), std::set<std::string>{});
}

}  // namespace
}  // namespace tavo
