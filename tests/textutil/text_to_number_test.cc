/*
 * Checks in one table that a text counts as a number only when the whole of it is one, decimal or
 * '$' and hexadecimal, with leading spaces and a single sign allowed; everything else gives 0,
 * which a caller cannot tell from the text "0".
 */
#include "textutil/text_to_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavo {
namespace {

TEST(TextToNumberTest, ConvertsWholeTextOrGivesZero) {
  // Hexadecimal digits may fill all 32 bits, so $80000000 is this minimum and $FFFFFFFF is -1,
  // while decimal 2147483648 is already too large.
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    const char* text;
    std::int32_t number;
  } kCases[] = {
      {"0", 0},
      {"60", 60},
      {"007", 7},
      {" 12", 12},
      {"   -5", -5},
      {"+60", 60},
      {"-1", -1},
      {"$40", 64},
      {"$ff", 255},
      {"$Ff", 255},
      {"-$10", -16},
      {"$000000001", 1},
      {"2147483647", 2'147'483'647},
      {"2147483648", 0},
      {"-2147483647", -2'147'483'647},
      {"-2147483648", 0},  // the value passes the limit before the sign is applied
      {"99999999999999999999", 0},
      {"$7FFFFFFF", 2'147'483'647},
      {"$80000000", kMin},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$100000000", 0},
      {"", 0},
      {" ", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"12 ", 0},
      {"1 2", 0},
      {"- 1", 0},
      {"1a", 0},
      {"$1g", 0},
      {"$-1", 0},
      {"+-1", 0},
      {"\t1", 0},
      {"12\t", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TextToNumber(MakeShort(c.text)), c.number) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tavo
