#include "textutil/justify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "justify_reference.h"
#include "textutil/justify_kernel.h"
#include "textutil/short_string.h"

namespace tavo {
namespace {

constexpr std::array<JustifyType, 4> kStrategies = {JustifyType::L, JustifyType::C, JustifyType::R,
                                                    JustifyType::O};

const char* LetterOf(JustifyType strategy) {
  switch (strategy) {
    case JustifyType::L:
      return "L";
    case JustifyType::C:
      return "C";
    case JustifyType::R:
      return "R";
    case JustifyType::O:
      return "O";
  }
  return "?";
}

std::string Spaces(int count) { return std::string(count, ' '); }

std::string Justified(const std::string& line, int target, JustifyType strategy) {
  ShortString destination = MakeShort("stale destination text, longer than most lines here");
  Justify(MakeShort(line), destination, static_cast<std::uint8_t>(target), strategy);
  return ToString(destination);
}

std::string JustifiedInPlace(const std::string& line, int target, JustifyType strategy) {
  ShortString same = MakeShort(line);
  Justify(same, same, static_cast<std::uint8_t>(target), strategy);
  return ToString(same);
}

// One line, one target and the outcome under each strategy.
struct FillCase {
  std::string name;
  std::string line;
  int target;
  std::string l, r, c, o;

  const std::string& Expected(JustifyType strategy) const {
    switch (strategy) {
      case JustifyType::L:
        return l;
      case JustifyType::C:
        return c;
      case JustifyType::R:
        return r;
      case JustifyType::O:
        return o;
    }
    return line;
  }
};

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const FillCase& row, std::ostream* out) { *out << row.name; }

FillCase Unchanged(std::string name, std::string line, int target) {
  return {std::move(name), line, target, line, line, line, line};
}

std::string RowName(const testing::TestParamInfo<FillCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class JustifyTest : public testing::TestWithParam<FillCase> {};

TEST_P(JustifyTest, EachStrategyPlacesEverySpace) {
  const FillCase& row = GetParam();
  for (JustifyType strategy : kStrategies) {
    SCOPED_TRACE(LetterOf(strategy));
    EXPECT_EQ(Justified(row.line, row.target, strategy), row.Expected(strategy));
    EXPECT_EQ(JustifiedInPlace(row.line, row.target, strategy), row.Expected(strategy))
        << "source as destination";
  }
  // Codes that name no strategy return the copy unchanged, whatever the target.
  for (int code : {4, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Justified(row.line, row.target, static_cast<JustifyType>(code)), row.line);
  }
}

// The reference gives the same results, so that comparing with it checks these too.
TEST_P(JustifyTest, ReferenceGivesTheSameResults) {
  const FillCase& row = GetParam();
  for (JustifyType strategy : kStrategies) {
    SCOPED_TRACE(LetterOf(strategy));
    ShortString result;
    reference::Justify(MakeShort(row.line), result, static_cast<std::uint8_t>(row.target),
                       strategy);
    EXPECT_EQ(ToString(result), row.Expected(strategy));
  }
}

const std::string kAaToBb255 = "aa" + Spaces(251) + "bb";

INSTANTIATE_TEST_SUITE_P(
    WorkedResults, JustifyTest,
    testing::Values(
        FillCase{"aa bb cc dd to 10", "aa bb cc dd", 10, "aa bb cc dd", "aa bb cc dd",
                 "aa bb cc dd", "aa bb cc dd"},
        FillCase{"aa bb cc dd to 11", "aa bb cc dd", 11, "aa bb cc dd", "aa bb cc dd",
                 "aa bb cc dd", "aa bb cc dd"},
        FillCase{"aa bb cc dd to 12", "aa bb cc dd", 12, "aa  bb cc dd", "aa bb cc  dd",
                 "aa bb  cc dd", "aa  bb cc dd"},
        FillCase{"aa bb cc dd to 13", "aa bb cc dd", 13, "aa  bb  cc dd", "aa bb  cc  dd",
                 "aa  bb  cc dd", "aa  bb cc  dd"},
        FillCase{"aa bb cc dd to 14", "aa bb cc dd", 14, "aa  bb  cc  dd", "aa  bb  cc  dd",
                 "aa  bb  cc  dd", "aa  bb  cc  dd"},
        FillCase{"aa bb cc dd to 15", "aa bb cc dd", 15, "aa   bb  cc  dd", "aa  bb  cc   dd",
                 "aa  bb   cc  dd", "aa   bb  cc  dd"},
        FillCase{"aa bb cc dd to 16", "aa bb cc dd", 16, "aa   bb   cc  dd", "aa  bb   cc   dd",
                 "aa  bb    cc  dd", "aa   bb  cc   dd"},
        FillCase{"aa bb cc dd to 17", "aa bb cc dd", 17, "aa   bb   cc   dd", "aa   bb   cc   dd",
                 "aa  bb    cc   dd", "aa   bb   cc   dd"},
        FillCase{"aa bb cc dd to 20", "aa bb cc dd", 20, "aa    bb    cc    dd",
                 "aa    bb    cc    dd", "aa   bb      cc   dd", "aa    bb    cc    dd"},
        FillCase{
            "six words to 40", "one two three four five six", 40,
            "one    two    three    four   five   six", "one   two   three    four    five    six",
            "one   two   three      four   five   six", "one    two   three    four   five    six"},
        // C ends at 17: its left cursor reaches position 1 behind the one-letter first word.
        FillCase{"one letter first word to 30", "a bb cc dd ee", 30,
                 "a      bb     cc     dd     ee", "a     bb     cc     dd      ee",
                 "a  bb  cc  dd  ee", "a     bb       cc    dd     ee"},
        // O ends at 16: the first forward search of the second pass finds no gap in the first
        // half.
        FillCase{"long first word to 20", "abcdefgh ij kl", 20, "abcdefgh    ij    kl",
                 "abcdefgh    ij    kl", "abcdefgh     ij   kl", "abcdefgh  ij  kl"},
        // A run of spaces counts once per pass: under L the double gap gains three, the single
        // gap two.
        FillCase{"run of spaces to 14", "ab  cd ef", 14, "ab     cd   ef", "ab    cd    ef",
                 "ab    cd    ef", "ab     cd   ef"},
        FillCase{"trailing space to 9", "ab cd ", 9, "ab    cd ", "ab  cd   ", "ab    cd ",
                 "ab    cd "},
        // O: half of 5 is 2 and the only gap is at 3, so front-stop ends the fill after one
        // pass.
        FillCase{"two words to 255", "aa bb", 255, kAaToBb255, kAaToBb255, kAaToBb255, "aa  bb"}),
    RowName);

INSTANTIATE_TEST_SUITE_P(
    Edges, JustifyTest,
    testing::Values(
        Unchanged("target 0", "aa bb cc dd", 0),
        Unchanged("target equal to the length", "one two three four five six", 27),
        Unchanged("no space", "abcdefgh", 12), Unchanged("one character", "a", 5),
        Unchanged("empty line", "", 5), Unchanged("two letters", "ab", 5),
        Unchanged("three letters", "abc", 5),
        // C: left-stop once the left cursor stands at position 1. O: the only gap lies
        // beyond half, so front-stop.
        FillCase{"one inner space", "a b", 5, "a   b", "a   b", "a  b", "a  b"},
        // A forward search never widens the last character; a backward one does.
        FillCase{"single trailing space", "ab ", 5, "ab ", "ab   ", "ab ", "ab  "},
        // A backward search never widens position 1; a forward one does.
        FillCase{"single leading space", " ab", 5, "   ab", " ab", " ab", "   ab"},
        // C's left cursor skips a run of spaces down to position 1 at most; standing there it
        // sets left-stop.
        FillCase{"leading run of spaces", "  ab", 6, "    ab", "    ab", "   ab", "    ab"},
        // The middle (6) is the first space of a run: C's right cursor starts on the
        // second and its left cursor finds the first, so the run gains two in one pass.
        FillCase{"middle inside a run", "aa bb  cc dd", 14, "aa  bb   cc dd", "aa bb   cc  dd",
                 "aa bb    cc dd", "aa  bb  cc  dd"},
        // O's bounds around half: its back cursor takes a step at half but keeps the pass going
        // only beyond half, and its front cursor skips spaces only while below half.
        FillCase{
            "one-letter middle word to 18", "to a dog", 18,
            "to" + Spaces(6) + "a" + Spaces(6) + "dog", "to" + Spaces(6) + "a" + Spaces(6) + "dog",
            "to" + Spaces(6) + "a" + Spaces(6) + "dog", "to" + Spaces(7) + "a" + Spaces(5) + "dog"},
        // O's back cursor skips spaces only while at least at half.
        FillCase{"back cursor skip bound to 18", "in a forest", 18,
                 "in" + Spaces(5) + "a" + Spaces(4) + "forest",
                 "in" + Spaces(4) + "a" + Spaces(5) + "forest",
                 "in" + Spaces(3) + "a" + Spaces(6) + "forest",
                 "in" + Spaces(4) + "a" + Spaces(5) + "forest"},
        // The last insertion a line can take, with cursors next to the 8-bit limit.
        FillCase{"gap at 253 to 255", std::string(252, 'a') + " b", 255,
                 std::string(252, 'a') + "  b", std::string(252, 'a') + "  b",
                 std::string(252, 'a') + "  b", std::string(252, 'a') + "  b"}),
    RowName);

// True when `result` is `source` with extra spaces and nothing else: the characters of
// `source` appear in order in `result`, and every character of `result` left over is a space.
bool IsSourceWithExtraSpaces(const std::string& source, const std::string& result) {
  std::size_t next = 0;
  for (char c : result) {
    if (next < source.size() && c == source[next]) {
      ++next;
    } else if (c != ' ') {
      return false;
    }
  }
  return next == source.size();
}

// The line cut into runs of spaces and runs of other characters.
std::vector<std::string> Runs(const std::string& line) {
  std::vector<std::string> runs;
  for (char c : line) {
    if (runs.empty() || (runs.back()[0] == ' ') != (c == ' ')) runs.emplace_back();
    runs.back() += c;
  }
  return runs;
}

// True when every space of `result` beyond `source` widens a run of spaces that `source`
// already has: same runs in the same order, words identical, runs of spaces no shorter.
bool WidensOnlyExistingGaps(const std::string& source, const std::string& result) {
  const std::vector<std::string> before = Runs(source);
  const std::vector<std::string> after = Runs(result);
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i][0] == ' ' ? after[i].find_first_not_of(' ') != std::string::npos ||
                                  after[i].size() < before[i].size()
                            : after[i] != before[i]) {
      return false;
    }
  }
  return true;
}

// Words of letters and a few other codes (tab, 0, 255: none of them a space), separated by
// runs of one to three spaces, sometimes with leading or trailing spaces; at most 255
// characters.
std::string RandomLine(std::mt19937& rng) {
  static constexpr char kWordChars[] = {'a', 'b', 'x', 'Y', '\t', '\0', '\xFF', '!'};
  std::uniform_int_distribution<int> word_count(0, 12);
  std::uniform_int_distribution<int> word_length(1, 9);
  std::uniform_int_distribution<int> gap_length(1, 3);
  std::uniform_int_distribution<int> edge_spaces(0, 4);  // 1 to 4: no edge spaces
  std::uniform_int_distribution<std::size_t> word_char(0, sizeof(kWordChars) - 1);
  std::string line;
  if (edge_spaces(rng) == 0) line += Spaces(gap_length(rng));
  // Now and then a line long enough to be cut at 255.
  const int words = word_count(rng) == 0 ? 40 : word_count(rng);
  for (int i = 0; i < words; ++i) {
    if (i > 0) line += Spaces(gap_length(rng));
    for (int n = word_length(rng); n > 0; --n) line += kWordChars[word_char(rng)];
  }
  if (edge_spaces(rng) == 0) line += Spaces(gap_length(rng));
  return line.substr(0, kMaxShortLength);
}

// Every pass of L starts its forward search at position 1 and widens the first space unless it
// is the last character; R starts its backward search at the end and widens the last space
// unless it is at position 1. Inserting keeps that space where it was, so each pass inserts
// again and the stop flag is never set. Hence L reaches the target exactly when the line has a
// space before its last position, R exactly when it has a space after position 1; otherwise
// the line comes back unchanged.
bool LFills(const std::string& line) {
  const std::size_t space = line.find(' ');
  return space != std::string::npos && space + 1 < line.size();
}

bool RFills(const std::string& line) {
  const std::size_t space = line.rfind(' ');
  return space != std::string::npos && space > 0;
}

TEST(JustifyPropertyTest, OnlyWidensExistingGapsUpToTheTarget) {
  constexpr int kLines = 4000;
  std::mt19937 rng(0x7a40);
  std::uniform_int_distribution<int> over(-3, 70);
  std::uniform_int_distribution<int> any_target(0, 255);
  for (int i = 0; i < kLines; ++i) {
    const std::string line = RandomLine(rng);
    const int length = static_cast<int>(line.size());
    const int target = i % 4 == 0 ? any_target(rng) : std::clamp(length + over(rng), 0, 255);
    for (JustifyType strategy : kStrategies) {
      SCOPED_TRACE(testing::Message()
                   << LetterOf(strategy) << " to " << target << ": '" << line << "'");
      const std::string result = Justified(line, target, strategy);
      ASSERT_TRUE(IsSourceWithExtraSpaces(line, result)) << "'" << result << "'";
      ASSERT_TRUE(WidensOnlyExistingGaps(line, result)) << "'" << result << "'";
      ASSERT_LE(static_cast<int>(result.size()), std::max(length, target));
      if (target <= length) {
        ASSERT_EQ(result, line);
      }
      if (strategy == JustifyType::L || strategy == JustifyType::R) {
        const bool fills = strategy == JustifyType::L ? LFills(line) : RFills(line);
        ASSERT_EQ(static_cast<int>(result.size()), fills ? std::max(length, target) : length);
      }
      ASSERT_EQ(JustifiedInPlace(line, target, strategy), result) << "source as destination";
    }
  }
}

// The strategy codes a comparison with the reference covers: the four strategies and two codes
// that name none.
const std::array<JustifyType, 6> kAllCodes = {JustifyType::L,
                                              JustifyType::C,
                                              JustifyType::R,
                                              JustifyType::O,
                                              static_cast<JustifyType>(4),
                                              static_cast<JustifyType>(255)};

std::string Quoted(const ShortString& text) {
  // Appended piece by piece: GCC 12 warns, wrongly, of an overlap in "'" + text + "'".
  std::string quoted = "'";
  quoted += View(text);
  quoted += '\'';
  return quoted;
}

// What JustifyInto writes for `line`, from a buffer that holds just the line into one that
// holds just the room the contract promises, so that a sanitizer sees any access beyond either.
ShortString JustifiedInto(const ShortString& line, int target, JustifyType strategy) {
  const std::vector<unsigned char> text(line.chars.begin(), line.chars.begin() + line.length);
  std::vector<unsigned char> out(std::max<int>(line.length, target));
  const int written = JustifyInto(text.data(), line.length, static_cast<std::uint8_t>(target),
                                  strategy, out.data());
  ShortString result;
  result.length = static_cast<std::uint8_t>(std::clamp(written, 0, kMaxShortLength));
  std::copy_n(out.begin(), std::min<int>(result.length, out.size()), result.chars.begin());
  if (written != result.length || written > static_cast<int>(out.size())) {
    result = MakeShort("JustifyInto gave a count outside its buffer");
  }
  return result;
}

// Whether Justify, into a separate destination and in place, and JustifyInto give what the
// reference gives.
testing::AssertionResult AgreesWithReference(const ShortString& line, int target,
                                             JustifyType strategy) {
  const auto target8 = static_cast<std::uint8_t>(target);
  ShortString expected = MakeShort("stale reference text");
  reference::Justify(line, expected, target8, strategy);
  ShortString separate = MakeShort("stale destination text, longer than the short lines");
  Justify(line, separate, target8, strategy);
  ShortString same = line;
  Justify(same, same, target8, strategy);
  const ShortString into = JustifiedInto(line, target, strategy);
  if (separate == expected && same == expected && into == expected) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "strategy " << static_cast<int>(strategy) << ", target " << target << ", line "
         << Quoted(line) << "\n  reference " << Quoted(expected) << "\n  separate  "
         << Quoted(separate) << "\n  in place  " << Quoted(same) << "\n  into      "
         << Quoted(into);
}

// Every line of 'a' and ' ' up to `maxLength` characters.
std::vector<ShortString> LinesOfLettersAndSpaces(int maxLength) {
  std::vector<ShortString> lines;
  for (int length = 0; length <= maxLength; ++length) {
    for (unsigned bits = 0; bits < (1u << length); ++bits) {
      ShortString& line = lines.emplace_back();
      line.length = static_cast<std::uint8_t>(length);
      for (int i = 0; i < length; ++i) line.chars[i] = (bits >> i) & 1 ? ' ' : 'a';
    }
  }
  return lines;
}

// Every line of 'a' and ' ' up to this length, each to every target up to this far beyond it.
constexpr int kExhaustiveLength = 12;
constexpr int kTargetsBeyondLength = 10;

TEST(JustifyReferenceTest, EveryShortLineOfLettersAndSpaces) {
  long cases = 0;
  for (const ShortString& line : LinesOfLettersAndSpaces(kExhaustiveLength)) {
    for (int target = 0; target <= line.length + kTargetsBeyondLength; ++target) {
      for (JustifyType strategy : kAllCodes) {
        ASSERT_TRUE(AgreesWithReference(line, target, strategy));
        ++cases;
      }
    }
  }
  RecordProperty("cases", std::to_string(cases));
}

// The fills take many passes at once where the middle of the line keeps to the same place among
// the runs, and follow the middle from run to run: every line of 'a' and ' ' up to this length,
// to every target from just beyond the reach of the test above to this far beyond the length,
// and to the last two targets there are, where runs grow many times their width.
constexpr int kFarLength = 9;
constexpr int kFarBeyondLength = 48;

TEST(JustifyReferenceTest, EveryShortLineToFarTargets) {
  long cases = 0;
  for (const ShortString& line : LinesOfLettersAndSpaces(kFarLength)) {
    std::vector<int> targets = {kMaxShortLength - 1, kMaxShortLength};
    for (int beyond = kTargetsBeyondLength + 1; beyond <= kFarBeyondLength; ++beyond) {
      targets.push_back(line.length + beyond);
    }
    for (int target : targets) {
      for (JustifyType strategy : kStrategies) {
        ASSERT_TRUE(AgreesWithReference(line, target, strategy));
        ++cases;
      }
    }
  }
  RecordProperty("cases", std::to_string(cases));
}

// A line of up to 255 characters: words of one to twelve letters, one-letter words often,
// between runs of one to six spaces, with or without a run of spaces at either end; now and
// then a line of spaces only.
ShortString RandomLongLine(std::mt19937& rng) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> length_limit(0, kMaxShortLength);
  std::uniform_int_distribution<int> word_length(1, 12);
  std::uniform_int_distribution<int> run_length(1, 6);
  const int limit = length_limit(rng);
  if (percent(rng) < 3) return MakeShort(Spaces(limit));
  std::string line;
  if (percent(rng) < 30) line += Spaces(run_length(rng));
  while (static_cast<int>(line.size()) < limit) {
    const int letters = percent(rng) < 30 ? 1 : word_length(rng);
    for (int i = 0; i < letters; ++i) line += static_cast<char>('a' + i);
    line += Spaces(percent(rng) < 70 ? 1 : run_length(rng));
  }
  line.resize(limit);
  // About half the lines lose their trailing run, as the input reader's lines do.
  if (percent(rng) < 50) line.erase(line.find_last_not_of(' ') + 1);
  return MakeShort(line);
}

TEST(JustifyReferenceTest, RandomLongLinesToAnyTarget) {
  constexpr int kLines = 3000;
  std::mt19937 rng(0x5eed);
  std::uniform_int_distribution<int> percent(0, 99);
  long cases = 0;
  for (int i = 0; i < kLines; ++i) {
    const ShortString line = RandomLongLine(rng);
    // Mostly a target above the length, often the 255 limit, sometimes one at or below it.
    const int roll = percent(rng);
    const int target = roll < 20 ? kMaxShortLength
                       : roll < 30
                           ? std::uniform_int_distribution<int>(0, line.length)(rng)
                           : std::uniform_int_distribution<int>(line.length, kMaxShortLength)(rng);
    for (JustifyType strategy : kAllCodes) {
      ASSERT_TRUE(AgreesWithReference(line, target, strategy));
      ++cases;
    }
  }
  RecordProperty("cases", std::to_string(cases));
}

// The forms of the kernel that this build has: the portable one everywhere, the SSE2 one where
// the target has it. Each is tested on its own, whichever one Justify uses.
// The runs are read from the marks that a form of the mark kernel makes.
struct KernelForm {
  const char* name;
  void (*markBytes)(const unsigned char*, std::size_t, MarkWord*);
  int (*writeWidened)(const unsigned char*, int, const SpaceRuns&, const std::uint8_t*, int,
                      unsigned char*);
};

const std::vector<KernelForm>& KernelForms() {
  static const std::vector<KernelForm> forms = {
    {"portable", mark_kernel::portable::MarkBytes, justify_kernel::portable::WriteWidened},
#if TAVO_SSE2
    {"sse2", mark_kernel::sse2::MarkBytes, justify_kernel::sse2::WriteWidened},
#endif
  };
  return forms;
}

// The runs of the `length` characters at `text`, through the form's marks.
void FindRuns(const KernelForm& form, const unsigned char* text, std::size_t length,
              SpaceRuns& runs) {
  std::vector<MarkWord> marks(MarkWordsFor(length));
  form.markBytes(text, length, marks.data());
  FindSpaceRuns({text, length, marks.data(), 0}, runs);
}

// The runs of spaces of `line` as [first index, index behind the last) pairs, from the split
// into runs that the gap checks above use.
std::vector<std::pair<int, int>> ExpectedRuns(const std::string& line) {
  std::vector<std::pair<int, int>> runs;
  int at = 0;
  for (const std::string& run : Runs(line)) {
    const int end = at + static_cast<int>(run.size());
    if (run[0] == ' ') runs.emplace_back(at, end);
    at = end;
  }
  return runs;
}

// The runs a form finds in `line`, read from a buffer of exactly the line's length.
std::vector<std::pair<int, int>> FoundRuns(const KernelForm& form, const std::string& line) {
  const std::vector<unsigned char> text(line.begin(), line.end());
  SpaceRuns runs;
  FindRuns(form, text.data(), text.size(), runs);
  std::vector<std::pair<int, int>> found;
  for (int k = 0; k < runs.count; ++k) found.emplace_back(runs.bound[2 * k], runs.bound[2 * k + 1]);
  return found;
}

// `line` with run k of its runs of spaces widened by added[k], built from the split into runs.
std::string ExpectedWidened(const std::string& line, const std::vector<std::uint8_t>& added) {
  std::string widened;
  std::size_t k = 0;
  for (const std::string& run : Runs(line)) {
    widened += run;
    if (run[0] == ' ') widened += Spaces(added[k++]);
  }
  return widened;
}

// What a form writes for `line` with the gains `added`, from a buffer of exactly the line and
// `slack` bytes more into one of exactly the widened length and `slack` bytes more, so that a
// sanitizer sees any access beyond either.
std::string Written(const KernelForm& form, const std::string& line,
                    const std::vector<std::uint8_t>& added, int slack = 0) {
  std::vector<unsigned char> text(line.begin(), line.end());
  text.resize(line.size() + slack, 'z');
  SpaceRuns runs;
  FindRuns(form, text.data(), line.size(), runs);
  const int gained = std::accumulate(added.begin(), added.end(), 0);
  std::vector<unsigned char> out(line.size() + gained + slack);
  const int written = form.writeWidened(text.data(), static_cast<int>(line.size()), runs,
                                        added.data(), slack, out.data());
  if (written != static_cast<int>(line.size()) + gained) return "wrote " + std::to_string(written);
  return std::string(out.begin(), out.begin() + written);
}

struct RunsCase {
  std::string name;
  std::string line;
  std::vector<std::pair<int, int>> runs;
};

TEST(JustifyKernelTest, FindsTheRunsOfTrickyLines) {
  const std::string alternate = [] {
    std::string line;
    for (int i = 0; i < kMaxShortLength; ++i) line += i % 2 == 0 ? ' ' : 'a';
    return line;
  }();
  std::vector<std::pair<int, int>> alternateRuns;
  for (int i = 0; i < kMaxShortLength; i += 2) alternateRuns.emplace_back(i, i + 1);
  const RunsCase rows[] = {
      {"empty", "", {}},
      {"no space", "abc", {}},
      {"one space", " ", {{0, 1}}},
      {"spaces at both ends", "  ab   ", {{0, 2}, {4, 7}}},
      {"space ending a piece", std::string(15, 'a') + " b", {{15, 16}}},
      {"run across two pieces", std::string(14, 'a') + "    b", {{14, 18}}},
      {"line of a piece ending in a space", std::string(15, 'a') + " ", {{15, 16}}},
      {"line of two pieces ending in a run", std::string(29, 'a') + "   ", {{29, 32}}},
      {"255 spaces", Spaces(kMaxShortLength), {{0, kMaxShortLength}}},
      {"128 runs", alternate, alternateRuns},
  };
  for (const KernelForm& form : KernelForms()) {
    for (const RunsCase& row : rows) {
      SCOPED_TRACE(testing::Message() << form.name << ": " << row.name);
      EXPECT_EQ(FoundRuns(form, row.line), row.runs);
    }
  }
}

// Lines of every length from 0 to 255 in a few shapes: spaces only, every other character a
// space from either end, and words and runs of 1 to 20 characters, so that runs and words start
// and end at every place within and across the kernel's pieces.
std::vector<std::string> LinesOfLength(int length, std::mt19937& rng) {
  std::string alternate;
  std::string alternateFromWord;
  for (int i = 0; i < length; ++i) {
    alternate += i % 2 == 0 ? ' ' : 'x';
    alternateFromWord += i % 2 == 0 ? 'x' : ' ';
  }
  std::vector<std::string> lines = {Spaces(length), alternate, alternateFromWord};
  std::uniform_int_distribution<int> piece(1, 20);
  for (int variant = 0; variant < 4; ++variant) {
    std::string line;
    bool space = variant % 2 == 0;
    while (static_cast<int>(line.size()) < length) {
      line += space ? Spaces(piece(rng)) : std::string(piece(rng), 'w');
      space = !space;
    }
    lines.push_back(line.substr(0, length));
  }
  return lines;
}

// Gains for `runs` runs, at most `room` in all: a few spaces to most runs, none to some, and now
// and then more than a piece to one.
std::vector<std::uint8_t> SomeGains(int runs, int room, std::mt19937& rng) {
  std::uniform_int_distribution<int> small(0, 3);
  std::uniform_int_distribution<int> large(17, 60);
  std::vector<std::uint8_t> added(runs);
  for (int k = 0; k < runs; ++k) {
    const int wanted = k % 5 == 2 ? large(rng) : small(rng);
    added[k] = static_cast<std::uint8_t>(std::min(wanted, room));
    room -= added[k];
  }
  return added;
}

TEST(JustifyKernelTest, EveryFormFindsAndWritesLinesOfEveryLength) {
  std::mt19937 rng(0x6b65);
  for (int length = 0; length <= kMaxShortLength; ++length) {
    for (const std::string& line : LinesOfLength(length, rng)) {
      const std::vector<std::pair<int, int>> runs = ExpectedRuns(line);
      const std::vector<std::uint8_t> added =
          SomeGains(static_cast<int>(runs.size()), kMaxShortLength - length, rng);
      const std::string widened = ExpectedWidened(line, added);
      for (const KernelForm& form : KernelForms()) {
        SCOPED_TRACE(testing::Message()
                     << form.name << ", length " << length << ": '" << line << "'");
        ASSERT_EQ(FoundRuns(form, line), runs);
        ASSERT_EQ(Written(form, line, added), widened);
        ASSERT_EQ(Written(form, line, std::vector<std::uint8_t>(runs.size())), line);
        // With room behind both lines, as Justify has in a ShortString.
        for (int slack : {1, 15, 16, 40}) {
          ASSERT_EQ(Written(form, line, added, slack), widened) << "slack " << slack;
        }
      }
    }
  }
}

TEST(JustifyTypeForLetterTest, NamesTheFourCapitals) {
  struct Row {
    unsigned char letter;
    std::optional<JustifyType> expected;
  };
  const Row rows[] = {
      {'L', JustifyType::L}, {'C', JustifyType::C}, {'R', JustifyType::R}, {'O', JustifyType::O},
      {'r', std::nullopt},   {'X', std::nullopt},   {'0', std::nullopt},   {'\0', std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.letter));
    EXPECT_EQ(JustifyTypeForLetter(row.letter), row.expected);
  }
}

}  // namespace
}  // namespace tavo
