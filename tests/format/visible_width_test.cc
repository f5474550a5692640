#include "format/visible_width.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavo {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The width the display codes hide, and, read with it from the marks, whether a caret stands in
// front of a command letter (escaped or not: that is for the parser of commands to tell).
TEST(HiddenWidthTest, CountsDisplayCodesPairByPair) {
  const struct {
    const char* name;
    std::string line;
    int hidden;
    bool command;
  } kCases[] = {
      {"Empty", "", 0, false},
      {"PlainText", "abc", 0, false},
      {"LoneCaret", "^", 0, false},
      {"CaretAtEnd", "a^", 0, false},
      {"EscapedCaret", "^^", 1, false},
      {"EscapedCaretThenLetter", "^^C", 1, false},
      {"EscapedCaretThenCode", "^^^B", 3, false},
      {"ThreeEscapedCarets", "^^^^^^", 3, false},
      {"CodeA", "^A12", 4, false},
      {"CodeC", "^C41", 3, false},
      {"OtherLetter", "^x", 0, true},
      {"TrailingCaretAddsNothing", "^B^", 2, false},
      {"LowerCaseLetters", "^a12^b^N^r^U", 12, false},
      {"CoveredCharactersNotSkipped", "^A^B", 6, false},
      {"LeftoverEscapedCommand", "^^F", 1, true},
      {"LeftoverCommand", "x ^F", 0, true},
      {"CommandBehindCodes", "^B^Ntext ^j", 4, true},
      {"CommandLetterAtTheEnd", "text^", 0, false},
      {"CodesInText", "Some ^Bbold^N words", 4, false},
      {"HighCodeNotALetter", "^\xE1^\xC1", 0, false},
      // Counted wide: 127 '^A' pairs and a closing caret, 255 characters.
      {"WideCount", Repeat("^A", 127) + "^", 508, false},
      {"WideCountOfCodeC", Repeat("^C", 127), 381, false},
      {"CommandInTheLastWord", Repeat("^B", 100) + "^S", 200, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HiddenWidth(std::string_view(c.line)), c.hidden) << c.name;
    // The same walk, with the carets found from the line's marks, at every place in a word.
    for (std::size_t shift : {0, 1, 37, 63}) {
      const std::string padded = std::string(shift, 'p') + c.line;
      const auto* bytes = reinterpret_cast<const unsigned char*>(padded.data());
      std::vector<MarkWord> marks(MarkWordsFor(padded.size()));
      MarkBytes(bytes, padded.size(), marks.data());
      const MarkedText line{bytes + shift, c.line.size(), marks.data(), shift};
      const LineCarets carets = ReadCarets(line);
      EXPECT_EQ(carets.hidden, c.hidden) << c.name << " from " << shift;
      EXPECT_EQ(carets.command, c.command) << c.name << " from " << shift;
    }
  }
}

TEST(IsDirectiveLineTest, FirstNonSpaceIsExclamationMark) {
  const struct {
    const char* line;
    bool directive;
  } kCases[] = {
      {"!x", true},    {"   !x", true}, {"!", true},      {"  !", true},
      {"a !x", false}, {"\t!x", false}, {" \t!x", false}, {"", false},
      {"   ", false},  {"x!", false},   {"^X!x", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsDirectiveLine(std::string_view(c.line)), c.directive) << "'" << c.line << "'";
  }
}

}  // namespace
}  // namespace tavo
