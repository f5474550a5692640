/*
 * Checks the way from a raw line to new settings: finding the carets that may open a command,
 * cutting the commands out of the line, and applying what they set. The table cases go through
 * Parse, which joins the last two steps. The caret search is compared with a plain scan of random
 * text, and where that scan finds nothing the parser must leave line and settings alone. Merging
 * the commands of two lines must equal applying them in turn.
 */
#include "format/commands.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {
namespace {

// The settings after a line together with that line's own flags.
struct Outcome {
  std::uint8_t width = kDefaultWidth;
  std::uint8_t margin = kDefaultMargin;
  JustifyType justifyType = kDefaultJustifyType;
  bool justifyOn = true;
  bool lineNoJustify = false;
  bool commandOnly = false;

  // Leaves out the two flags that belong to a single line. The values are positional, so their
  // order must stay that of FormatState's members.
  FormatState Settings() const { return {width, margin, justifyType, justifyOn}; }
};

// Changes `line` in place: afterwards it holds the text without its commands, which callers check
// too. The flags come from the parsed commands alone, so those of an earlier line cannot reach the
// result.
Outcome Parse(ShortString& line, const FormatState& before) {
  const LineCommands commands = ParseCommands(line);
  const FormatState after = Apply(before, commands);
  return {after.width,     after.margin,           after.justifyType,
          after.justifyOn, commands.lineNoJustify, commands.commandOnly};
}

std::string Describe(const Outcome& outcome) {
  return "width " + std::to_string(outcome.width) + ", margin " + std::to_string(outcome.margin) +
         ", type " + std::to_string(static_cast<int>(outcome.justifyType)) + ", justifyOn " +
         std::to_string(outcome.justifyOn) + ", lineNoJustify " +
         std::to_string(outcome.lineNoJustify) + ", commandOnly " +
         std::to_string(outcome.commandOnly);
}

// Positions count from 1, and a caret at the position itself is not counted: position 4 of 'x^^^F'
// is the third caret, with 2 in front. A position behind the end, such as 5 in '^^', gives 0.
TEST(CaretsBeforeTest, CountsTheCaretsDirectlyInFront) {
  const struct {
    int position;
    const char* text;
    int count;
  } kCases[] = {
      {1, "^F", 0},    {1, "", 0},    {2, "^^F", 1},  {3, "^^^F", 2},
      {4, "x^^^F", 2}, {3, "ab^", 0}, {4, "^a^^", 1}, {5, "^^", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CaretsBefore(static_cast<std::uint8_t>(c.position), MakeShort(c.text)), c.count)
        << c.position << " in '" << c.text << "'";
  }
  const ShortString carets = MakeShort(std::string(255, '^'));
  EXPECT_EQ(CaretsBefore(255, carets), 254);
}

// Whether caret + `letter` can make a command, from the letters.
bool OpensCommand(unsigned char letter) {
  // M is not among the letters: it only closes an ^S command, as in ^S10M.
  return std::string_view("FOXTJSfoxtjs").find(static_cast<char>(letter)) != std::string_view::npos;
}

TEST(FindCommandCaretTest, FindsTheFirstCaretBeforeACommandLetterAndOnlyThoseLinesHaveCommands) {
  // Bytes near the letters in case and value, so that a loose comparison would match them.
  const std::string alphabet = "^^^fFoOxXtTjJsSmMaAbB09\x06\x26\x46\x66\xc6 ";
  std::mt19937 random(7);
  for (int round = 0; round < 50'000; ++round) {
    // Up to 200 bytes, so that carets stand at every place around the vector search's steps.
    std::string text(random() % (round % 10 == 0 ? 200 : 70), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The + 1 lets a search start right at the end of the text and avoids a modulo by zero when
    // the text is empty.
    const std::size_t from = round % 3 == 0 ? random() % (text.size() + 1) : 0;
    std::size_t expected = text.size();
    // A caret in the last byte has no letter behind it and cannot count. Escapes are ignored: in
    // '^^F' the expected caret is the one at index 1.
    for (std::size_t i = from; i + 1 < text.size(); ++i) {
      if (text[i] == '^' && OpensCommand(bytes[i + 1])) {
        expected = i;
        break;
      }
    }
    std::vector<MarkWord> marks(MarkWordsFor(text.size()));
    MarkBytes(bytes, text.size(), marks.data());
    ASSERT_EQ(FindCommandCaret(bytes, marks.data(), from, text.size()), expected)
        << "from " << from;
    // The parser is held to an unchanged line only if the search covered the whole text; with a
    // later start, a command could lie in front of it.
    if (from > 0 || expected < text.size()) continue;
    FormatState before;
    before.justifyOn = round % 2 == 0;
    ShortString line = MakeShort(text);
    const Outcome after = Parse(line, before);
    ASSERT_TRUE(after.Settings() == before) << Describe(after);
    ASSERT_FALSE(after.lineNoJustify || after.commandOnly);
    ASSERT_EQ(ToString(line), text.substr(0, kMaxShortLength));
  }
}

// The settings of two command lines taken together, as the pipeline takes a block's, against
// applying the lines one after the other, from settings that differ from every line's.
TEST(ThenTest, TwoLinesTogetherSetWhatTheyDoOneAfterTheOther) {
  const char* const kLines[] = {"",       "^F",          "^O",      "^TC^S60J",
                                "^S7M^X", "^S$FFJ^F^TR", "^J text", "^TO^S0M^O"};
  const FormatState start{
      .width = 33, .margin = 3, .justifyType = JustifyType::L, .justifyOn = true};
  for (const char* first : kLines) {
    for (const char* second : kLines) {
      // Made anew for each pair, because ParseCommands cuts the commands out and a line used again
      // would have none left.
      ShortString one = MakeShort(first);
      ShortString two = MakeShort(second);
      const LineCommands earlier = ParseCommands(one);
      const LineCommands later = ParseCommands(two);
      // A later zero counts as set: '^S7M^X' then '^TO^S0M^O' ends with margin 0, not 7. A setting
      // that neither line names keeps its value from `start`.
      ASSERT_TRUE(Apply(start, Then(earlier, later)) == Apply(Apply(start, earlier), later))
          << first << " then " << second;
    }
  }
}

// The rows pin how commands interact. ^O wins over ^F in either order; T is taken before J, so
// '^T^J' leaves a bare 'J'; J is taken before S, so '^S5^J' leaves '^S5' with no letter to close
// it. An odd number of carets in front escapes a command, an even number does not.
TEST(ParseCommandsTest, AppliesAndRemovesTheCommandsOfALine) {
  using enum JustifyType;
  // A number in front of J that cannot be read as 32 bits sets width 0, while one that is read but
  // lies outside 0 to 255 is removed without effect. 65600 also rules out a cut to 16 bits, which
  // would give 64.
  const struct {
    const char* name;
    const char* line;
    Outcome before;
    const char* after;
    // Fields not named take the defaults, not the values in `before`, so a row must repeat a
    // setting that is to survive, like the width of 50 in NoLetterStaysText.
    Outcome expected;
  } kCases[] = {
      {"NoCommand", "Some ^Bbold^N words", {}, "Some ^Bbold^N words", {}},
      {"LowerCaseF", "^f text", {}, " text", {.justifyOn = false}},
      {"LowerCaseT", "^tr", {}, "", {.justifyType = R}},
      {"LowerCaseX", "a^xb", {}, "ab", {.commandOnly = true}},
      {"EscapedCaretThenF", "^^F", {}, "^^F", {}},
      {"EscapedCaretThenCommand", "^^^Fx", {}, "^^x", {.justifyOn = false}},
      {"FirstOccurrenceOnly", "abc ^F def ^F", {}, "abc  def ^F", {.justifyOn = false}},
      {"EscapedFirstOccurrenceHidesLaterOne", "^^F ^F", {}, "^^F ^F", {}},
      {"OffThenOn", "^F^O", {.justifyOn = false}, "", {}},
      {"OnThenOffStillEndsOn", "^O^F", {.justifyOn = false}, "", {}},
      {"UnknownTypeLetterRemoved", "^Tz", {.justifyType = R}, "", {.justifyType = R}},
      {"TypeTakesTheCaretOfJ", "^T^J", {}, "J", {}},
      {"TypeAtLineEnd", "ab^T", {.justifyType = R}, "ab", {.justifyType = R}},
      // ^F is examined before ^T removes the carets that escape it; ^J after.
      {"FExposedByTStaysText", "^T^^F", {}, "^F", {}},
      {"JExposedByTIsCommand", "^T^^J", {}, "", {.lineNoJustify = true}},
      {"AllButS",
       "^J^X^T",
       {.justifyType = R},
       "",
       {.justifyType = R, .lineNoJustify = true, .commandOnly = true}},
      {"LineFlagsCleared", "text", {.lineNoJustify = true, .commandOnly = true}, "text", {}},
      {"SetWidth", "^S60J text", {}, " text", {.width = 60}},
      {"SetWidthLowerCaseLeadingBlank", "^s 60j", {}, "", {.width = 60}},
      {"SetWidthHexadecimal", "^S$4BJ", {}, "", {.width = 75}},
      {"SetMargin", "^S10M x", {}, " x", {.margin = 10}},
      {"SetMarginZero", "^S0M", {}, "", {.margin = 0}},
      {"TrailingBlankFails", "^S60 J", {}, "", {.width = 0}},
      {"EmptyNumberFails", "^SJ", {}, "", {.width = 0}},
      {"Beyond32BitsFails", "^S3000000000J", {}, "", {.width = 0}},
      {"Above255Removed", "^S300J", {}, "", {}},
      {"NegativeRemoved", "^S-1J", {}, "", {}},
      {"Above65535Removed", "^S65600J", {}, "", {}},
      {"NoLetterStaysText", "^S60", {.width = 50}, "^S60", {.width = 50}},
      {"SAtLineEndStaysText", "text ^S", {}, "text ^S", {}},
      {"MBeforeSNotTheLetter", "xM^S5J", {}, "xM", {.width = 5}},
      {"FirstLetterNamesTheSetting", "^S5MJ", {}, "J", {.margin = 5}},
      {"OneSPerLine", "^S5J ^S7M", {}, " ^S7M", {.width = 5}},
      {"EscapedS", "^^S5J", {}, "^^S5J", {}},
      {"SFarFromItsLetter", "Set ^S in the Journal", {}, "Set ournal", {.width = 0}},
      {"SAfterOtherCommands",
       "^X^S60J^TR",
       {},
       "",
       {.width = 60, .justifyType = R, .commandOnly = true}},
      {"SWithJCommandBehind", "^S5^J", {}, "^S5", {.lineNoJustify = true}},
  };
  for (const auto& c : kCases) {
    ShortString line = MakeShort(c.line);
    const Outcome outcome = Parse(line, c.before.Settings());
    EXPECT_EQ(ToString(line), c.after) << c.name;
    EXPECT_EQ(Describe(outcome), Describe(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace tavo
