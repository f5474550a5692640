/*
 * Tests the three steps of reading display codes: finding caret pairs, naming the code of a pair
 * with the number of characters it hides, and reading the hex value behind the letter. A pair is a
 * caret and whatever character follows it, so finding pairs does not depend on whether the letter
 * means anything.
 */
#include "format/display_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavo {
namespace {

// Resumes just behind each pair, so '^^^B' gives 0 and 2: the second caret belongs to the first
// pair and cannot open another.
std::vector<std::size_t> PairsOf(std::string_view line) {
  std::vector<std::size_t> pairs;
  for (std::size_t at = FindCaretPair(line, 0); at != std::string_view::npos;
       at = FindCaretPair(line, at + kPairLength)) {
    pairs.push_back(at);
  }
  return pairs;
}

TEST(FindCaretPairTest, TakesPairsLeftToRight) {
  const struct {
    const char* name;
    std::string line;
    std::vector<std::size_t> pairs;
  } kCases[] = {
      {"Empty", "", {}},
      {"NoCaret", "abc", {}},
      {"LoneCaret", "^", {}},
      {"CaretAtTheEnd", "ab^", {}},
      {"OnePair", "a^Bc", {1}},
      {"EscapedCaretThenLetter", "^^C", {0}},
      {"EscapedCaretThenCode", "^^^B", {0, 2}},
      {"EscapedCaretThenLoneCaret", "^^^", {0}},
      {"CoveredCharactersNotSkipped", "^A^B", {0, 2}},
      {"ValuedCodes", "^A1E x^C41^", {0, 6}},
  };
  for (const auto& c : kCases) EXPECT_EQ(PairsOf(c.line), c.pairs) << c.name;
}

// The hidden count includes the caret: ^A with its letter and two digits hides 4, while ^C hides 3
// of its 4 and leaves one visible. The bytes C1 and E1 are 'A' and 'a' with the top bit set and
// must not match them.
TEST(CodeOfPairTest, LettersInEitherCase) {
  const struct {
    char second;
    DisplayCode code;
    int hidden;
  } kCases[] = {
      {'^', DisplayCode::kCaret, 1},     {'B', DisplayCode::kBold, 2},
      {'b', DisplayCode::kBold, 2},      {'U', DisplayCode::kUnderline, 2},
      {'u', DisplayCode::kUnderline, 2}, {'R', DisplayCode::kReverse, 2},
      {'r', DisplayCode::kReverse, 2},   {'N', DisplayCode::kNormal, 2},
      {'n', DisplayCode::kNormal, 2},    {'A', DisplayCode::kColour, 4},
      {'a', DisplayCode::kColour, 4},    {'C', DisplayCode::kCharacter, 3},
      {'c', DisplayCode::kCharacter, 3}, {'F', DisplayCode::kNone, 0},
      {'x', DisplayCode::kNone, 0},      {' ', DisplayCode::kNone, 0},
      {'\0', DisplayCode::kNone, 0},     {'\xC1', DisplayCode::kNone, 0},
      {'\xE1', DisplayCode::kNone, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CodeOfPair(c.second), c.code) << int{static_cast<unsigned char>(c.second)};
    EXPECT_EQ(HiddenByCode(CodeOfPair(c.second)), c.hidden) << c.second;
  }
}

// Failure is -1 because 0 is a valid value, as in '^A00'. Blanks and signs, which common number
// parsers accept, must fail here.
TEST(CodeValueTest, TwoHexDigitsBehindTheLetter) {
  const struct {
    std::string line;
    std::size_t at;
    int value;
  } kCases[] = {
      {"^A1E", 0, 0x1E}, {"^a1e", 0, 0x1E},   {"^AF0", 0, 0xF0}, {"^A00", 0, 0},
      {"^Cff", 0, 255},  {"x^C41y", 1, 0x41}, {"^A1", 0, -1},    {"^A", 0, -1},
      {"^A1G", 0, -1},   {"^AG1", 0, -1},     {"^A 1", 0, -1},   {"^A+1", 0, -1},
      {"^A^B", 0, -1},   {"^A1^", 0, -1},     {"^Ag0", 0, -1},   {"^A:0", 0, -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(CodeValue(c.line, c.at), c.value) << c.line;
}

}  // namespace
}  // namespace tavo
