#include "format/commands.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

std::string Describe(const FormatState& format) {
  return "width " + std::to_string(format.width) + ", margin " + std::to_string(format.margin) +
         ", type " + std::to_string(static_cast<int>(format.justifyType)) + ", justifyOn " +
         std::to_string(format.justifyOn) + ", lineNoJustify " +
         std::to_string(format.lineNoJustify) + ", commandOnly " +
         std::to_string(format.commandOnly);
}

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

TEST(ProcessCommandsTest, AppliesAndRemovesTheCommandsOfALine) {
  using enum JustifyType;
  const struct {
    const char* name;
    const char* line;
    FormatState before;
    const char* after;
    FormatState expected;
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
    FormatState format = c.before;
    ProcessCommands(line, format);
    EXPECT_EQ(ToString(line), c.after) << c.name;
    EXPECT_EQ(Describe(format), Describe(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace tavo
