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

TEST(HiddenWidthTest, CountsDisplayCodesPairByPair) {
  const struct {
    const char* name;
    std::string line;
    int hidden;
  } kCases[] = {
      {"Empty", "", 0},
      {"PlainText", "abc", 0},
      {"LoneCaret", "^", 0},
      {"CaretAtEnd", "a^", 0},
      {"EscapedCaret", "^^", 1},
      {"EscapedCaretThenLetter", "^^C", 1},
      {"EscapedCaretThenCode", "^^^B", 3},
      {"ThreeEscapedCarets", "^^^^^^", 3},
      {"CodeA", "^A12", 4},
      {"CodeC", "^C41", 3},
      {"OtherLetter", "^x", 0},
      {"TrailingCaretAddsNothing", "^B^", 2},
      {"LowerCaseLetters", "^a12^b^N^r^U", 12},
      {"CoveredCharactersNotSkipped", "^A^B", 6},
      {"LeftoverEscapedCommand", "^^F", 1},
      {"LeftoverCommand", "x ^F", 0},
      {"CodesInText", "Some ^Bbold^N words", 4},
      {"HighCodeNotALetter", "^\xE1^\xC1", 0},
      // Counted wide: 127 '^A' pairs and a closing caret, 255 characters.
      {"WideCount", Repeat("^A", 127) + "^", 508},
      {"WideCountOfCodeC", Repeat("^C", 127), 381},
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
      EXPECT_EQ(HiddenWidth(line), c.hidden) << c.name << " from " << shift;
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
