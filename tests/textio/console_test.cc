#include "textio/console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavo {
namespace {

using namespace std::string_literals;

// The console form of `text`, all of its pieces end to end.
std::string ConsoleForm(std::string_view text) {
  std::string form;
  while (!text.empty()) form += TakeConsolePiece(text);
  return form;
}

// One row per edge of the rule: bytes in, what the console shows.
TEST(TakeConsolePieceTest, EscapesWhatTheRuleForbidsAndNothingElse) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } kCases[] = {
      {"Plain", "guide.txt", "guide.txt"},
      {"SpaceToTilde", " !~", " !~"},
      {"Backslashes", "C:\\dir\\f.txt", "C:\\dir\\f.txt"},
      {"TextThatLooksEscaped", "\\x1B", "\\x1B"},
      {"Nul", "a\0b"s, "a\\x00b"},
      {"Tab", "tab\tx", "tab\\x09x"},
      {"Delete", "\x7F", "\\x7F"},
      {"OscInAName", "x\x1B]52;c;SGVsbG8=\x07.txt", "x\\x1B]52;c;SGVsbG8=\\x07.txt"},
      {"ControlsInARow", "\r\n\x1B", "\\x0D\\x0A\\x1B"},
      // Bytes 0x80 to 0x9F alone, and those from 0xA0 on, which 8-bit sets show as characters.
      {"LoneCsi", "\x9Bm", "\\x9Bm"},
      {"LoneContinuations", "\x80\x9F", "\\x80\\x9F"},
      {"Latin1", "caf\xE9", "caf\xE9"},
      {"Latin1InAName", "caf\xE9.txt", "caf\xE9.txt"},
      {"HighBytesAlone", "\xA0\xBF\xFF", "\xA0\xBF\xFF"},
      {"Windows1252Quotes", "\x93q\x94", "\\x93q\\x94"},
      // Well-formed UTF-8 stays, continuation bytes 0x80 to 0x9F included.
      {"Utf8", "přehled-ě", "přehled-ě"},  // ě is C4 9B
      {"Euro", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"Ellipsis", "\xE2\x80\xA6", "\xE2\x80\xA6"},
      {"NoBreakSpace", "\xC2\xA0", "\xC2\xA0"},
      {"LowestOfThreeBytes", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"BelowTheSurrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"AboveTheSurrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"LowestOfFourBytes", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // C1 controls in UTF-8: both bytes.
      {"Utf8Csi", "\xC2\x9Bm", "\\xC2\\x9Bm"},
      {"FirstC1", "\xC2\x80", "\\xC2\\x80"},
      {"LastC1", "\xC2\x9F", "\\xC2\\x9F"},
      {"C1BehindACharacter", "\xC4\x9B\x9B", "\xC4\x9B\\x9B"},
      // Leads that start no sequence stay; what follows is read from the next byte on.
      {"OverlongTwoBytes", "\xC0\x80", "\xC0\\x80"},
      {"OverlongC1", "\xC1\x9B", "\xC1\\x9B"},
      {"OverlongThreeBytes", "\xE0\x80\x80", "\xE0\\x80\\x80"},
      {"OverlongThreeBytesHigh", "\xE0\x9F\xBF", "\xE0\\x9F\xBF"},
      {"Surrogate", "\xED\xA0\x80", "\xED\xA0\\x80"},
      {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", "\xF0\\x8F\xBF\xBF"},
      {"BeyondU10FFFF", "\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"},
      {"NoLeadAtAll", "\xF5\x80\x80\x80", "\xF5\\x80\\x80\\x80"},
      {"CutByTheEnd", "\xE2\x82", "\xE2\\x82"},
      {"FourCutByTheEnd", "\xF0\x9F\x98", "\xF0\\x9F\\x98"},
      {"LeadAtTheEnd", "a\xE2", "a\xE2"},
      {"CutByAnotherByte", "\xE2\x82z", "\xE2\\x82z"},
      {"CutByAControl", "\xC4\x1B", "\xC4\\x1B"},
      {"LeadBeforeASequence", "\xC3\xE2\x82\xAC", "\xC3\xE2\x82\xAC"},
      {"LeadBeforeAC1", "\xC3\xC2\x9B", "\xC3\\xC2\\x9B"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ConsoleForm(c.text), c.shown) << c.name;
}

TEST(TakeConsolePieceTest, EveryC0ByteAndDelete) {
  for (int byte = 0; byte < 0x20; ++byte) {
    const char hex[] = "0123456789ABCDEF";
    const std::string shown = "<\\x"s + hex[byte >> 4] + hex[byte & 0xF] + ">";
    EXPECT_EQ(ConsoleForm("<"s + static_cast<char>(byte) + ">"), shown) << byte;
  }
  EXPECT_EQ(ConsoleForm("<\x7F>"), "<\\x7F>");
}

// The pieces take no memory of their own: a run is a view into the text, and an escape stands
// for the one byte it takes.
TEST(TakeConsolePieceTest, RunsAreViewsAndEachEscapeTakesOneByte) {
  const std::string_view text = "ab\x1B\xC2\x9Bz";
  std::string_view rest = text;
  const std::string_view run = TakeConsolePiece(rest);
  EXPECT_EQ(run.data(), text.data());
  EXPECT_EQ(run, "ab");
  for (const char* escape : {"\\x1B", "\\xC2", "\\x9B"}) {
    const std::size_t left = rest.size();
    EXPECT_EQ(TakeConsolePiece(rest), escape);
    EXPECT_EQ(rest.size(), left - 1);
  }
  EXPECT_EQ(TakeConsolePiece(rest).data(), text.data() + 5);
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace tavo
