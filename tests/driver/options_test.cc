/*
 * Pins how command-line parameters become a run's names and format settings. One test feeds
 * parameter lists to ParseOptions, which fills a RunState: the first two parameters are the names
 * as typed, and those behind them are joined with nothing between and searched for /J:, /M: and
 * /T:. The other checks IsOptionText, which tells from its opening characters whether a parameter
 * is option text.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "format/options.h"

namespace tavo {
namespace {

struct ParseCase {
  const char* name;
  std::vector<std::string> parameters;
  std::string inputName;
  std::string outputName;
  int width;
  int margin;
  JustifyType justifyType;
};

// 94 characters, to show that a name is not cut.
const std::string kLongName = std::string(90, 'n') + ".txt";

TEST(ParseOptionsTest, SetsNamesAndStartingSettings) {
  using enum JustifyType;
  // A number out of range leaves the default (/J:300 keeps 73), while an unreadable or empty one
  // gives 0 (/J:60x). Split options work because the pieces are joined: "/J:6" and "0" read as
  // /J:60. In the rows at the length limit, 250 x's and "/T:L/" fill 255 characters, so J:60 is
  // lost and the width stays 73; 252 x's and "/J:" also make 255, so the key is found with no
  // value and the width is 0.
  const ParseCase kCases[] = {
      {"NoOptions", {"a.txt", "b.txt"}, "a.txt", "b.txt", 73, 4, C},
      {"SeparateOptions", {"a.txt", "b.txt", "/J:60", "/M:2", "/T:L"}, "a.txt", "b.txt", 60, 2, L},
      {"GluedLowerCase", {"a.txt", "b.txt", "/j:60/m:2/t:l"}, "a.txt", "b.txt", 60, 2, L},
      {"AnyOrder", {"a.txt", "b.txt", "/T:L", "/M:2", "/J:60"}, "a.txt", "b.txt", 60, 2, L},
      {"KeyAndValueSplit", {"a", "b", "/J:", "60"}, "a", "b", 60, 4, C},
      {"ValueSplit", {"a", "b", "/J:6", "0"}, "a", "b", 60, 4, C},
      {"WidthAbove255Ignored", {"a", "b", "/J:300"}, "a", "b", 73, 4, C},
      {"NegativeMarginIgnored", {"a", "b", "/M:-1"}, "a", "b", 73, 4, C},
      {"NotANumberGivesZero", {"a", "b", "/J:abc"}, "a", "b", 0, 4, C},
      {"TrailingLetterGivesZero", {"a", "b", "/J:60x"}, "a", "b", 0, 4, C},
      {"KeyAtEndGivesZero", {"a", "b", "/M:2/J:"}, "a", "b", 0, 2, C},
      {"Hexadecimal", {"a", "b", "/J:$40"}, "a", "b", 64, 4, C},
      {"LowerCaseHexadecimal", {"a", "b", "/j:$ff"}, "a", "b", 255, 4, C},
      {"PlusSign", {"a", "b", "/J:+60"}, "a", "b", 60, 4, C},
      {"FirstOccurrenceOnly", {"a", "b", "/J:60/J:70"}, "a", "b", 60, 4, C},
      {"EmptyValueEndedBySlash", {"a", "b", "/M:/J:5"}, "a", "b", 5, 0, C},
      {"TypeR", {"a", "b", "/T:R"}, "a", "b", 73, 4, R},
      {"TypeLowerR", {"a", "b", "/T:r"}, "a", "b", 73, 4, R},
      {"TypeOnlyFirstLetterRead", {"a", "b", "/T:Right"}, "a", "b", 73, 4, R},
      {"TypeO", {"a", "b", "/T:o"}, "a", "b", 73, 4, O},
      {"TypeUnknownLetter", {"a", "b", "/T:X"}, "a", "b", 73, 4, C},
      {"TypeAtEnd", {"a", "b", "/J:60/T:"}, "a", "b", 60, 4, C},
      {"TypeFollowedBySlash", {"a", "b", "/T:/J:60"}, "a", "b", 60, 4, C},
      {"UnknownOptionPassedOver", {"a", "b", "/Q/J:60"}, "a", "b", 60, 4, C},
      {"OptionsBeforeNamesAreNames", {"/J:60", "a.txt", "b.txt"}, "/J:60", "a.txt", 73, 4, C},
      {"OptionGluedToName", {"a.txt", "b.txt/J:60"}, "a.txt", "b.txt/J:60", 73, 4, C},
      {"LongNameKeptWhole", {kLongName, "b"}, kLongName, "b", 73, 4, C},
      {"QuotationMarksAreText", {"\"a", "b.txt\""}, "\"a", "b.txt\"", 73, 4, C},
      {"BlankEndsValue", {"a", "b", "/J:6 0"}, "a", "b", 6, 4, C},
      {"BlankRightBehindKey", {"a", "b", "/J: 60"}, "a", "b", 0, 4, C},
      {"BlankSeparatesOptions", {"a", "b", "/J:60 /M:2"}, "a", "b", 60, 2, C},
      // The joined options keep their first 255 characters.
      {"KeyBeyondCharacter255Lost",
       {"a", "b", std::string(250, 'x'), "/T:L/J:60"},
       "a",
       "b",
       73,
       4,
       L},
      {"KeyEndsAtCharacter255", {"a", "b", std::string(252, 'x'), "/J:60"}, "a", "b", 0, 4, C},
  };
  for (const ParseCase& c : kCases) {
    RunState run;
    // Unlike the defaults 73, 4, C and on, so the NoOptions row passes only if ParseOptions sets
    // each of the four itself.
    run.format = {.width = 1, .margin = 2, .justifyType = O, .justifyOn = false};
    // Views into the strings of `c`, which outlives the call.
    const std::vector<std::string_view> parameters(c.parameters.begin(), c.parameters.end());
    ParseOptions(parameters, run);
    EXPECT_EQ(run.inputName, c.inputName) << c.name;
    EXPECT_EQ(run.outputName, c.outputName) << c.name;
    EXPECT_EQ(run.format.width, c.width) << c.name;
    EXPECT_EQ(run.format.margin, c.margin) << c.name;
    EXPECT_EQ(static_cast<int>(run.format.justifyType), static_cast<int>(c.justifyType)) << c.name;
    // No option in the table turns justification off, not even a width of 0.
    EXPECT_TRUE(run.format.justifyOn) << c.name;
  }
}

// Option text where the output name belongs is a name forgotten; anything else is a name.
TEST(IsOptionTextTest, TheKeysAtTheStartInEitherCase) {
  // J, M and T need their colon, but the value behind it is not judged. Q takes no value, so it
  // counts only at the end or in front of another slash: "/Q/" is option text, "/Qx" a name.
  const struct {
    const char* parameter;
    bool option;
  } kCases[] = {
      {"/J:60", true},
      {"/j:60", true},
      {"/J:", true},
      {"/m:4", true},
      {"/T:c", true},
      {"/T:X", true},  // a key with a value it does not take is still option text
      {"/J:60/M:2", true},
      {"/Q", true},
      {"/q", true},
      {"/Q/J:60", true},
      {"/Q/", true},
      {"/Qx", false},
      {"/QUIET", false},
      {"/J60", false},
      {"/J", false},
      {"/", false},
      {"", false},
      {"./J:60", false},
      {"./Q", false},
      {"out/J:60", false},
      {"J:60", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsOptionText(c.parameter), c.option) << c.parameter;
  }
}

}  // namespace
}  // namespace tavo
