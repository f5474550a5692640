/*
 * Lays out small files line by line and compares each result with the expected text. LayOutLines
 * hands LayoutLine one line at a time, marked up as part of a larger block, and tells it whether
 * the next line is empty. The same settings object goes into each call, so a command on one line
 * also governs the later ones, and the lines have to go in input order.
 */
#include "format/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textutil/justify.h"

namespace tavo {
namespace {

using Output = std::optional<std::string>;  // nothing for a command-only line

struct LayoutCase {
  const char* name;
  FormatState format;
  std::vector<std::string> lines;
  std::vector<Output> outputs;
};

std::string Spaces(int count) { return std::string(count, ' '); }

// Lays out `lines` in input order, each with the line after it as look-ahead and the empty line
// after the last, as the main loop does.
std::vector<Output> LayOutLines(const std::vector<std::string>& lines, FormatState format) {
  std::vector<Output> outputs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line lies in a block as the line source has it: behind other text, at a place in a
    // word of marks that differs from line to line, with bytes that are no part of it behind it.
    const std::size_t at = (i * 23) % 64;
    const std::string block = std::string(at, 'x') + lines[i] + "\r\nnext" + Spaces(kLineSlack);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    std::vector<MarkWord> marks(MarkWordsFor(block.size()));
    MarkBytes(bytes, block.size(), marks.data());
    // Points into `block` and `marks`, which must outlive the call. The marks cover the whole
    // block, so `at` tells where those of the line begin.
    const MarkedText current{bytes + at, lines[i].size(), marks.data(), at};
    // Judged on the raw text: '^X^F' counts as not empty, so the line before it is still widened.
    // The current line is judged after its commands are removed, so '^J' alone gives an empty line
    // without margin.
    const bool nextEmpty = i + 1 == lines.size() || lines[i + 1].empty();
    unsigned char out[kMaxShortLength + kLineSlack];
    const LaidOutLine laidOut = LayoutLine(current, nextEmpty, format, out);
    // Nothing and an empty string differ: a command-only line yields no output line, an empty one
    // yields a blank line.
    outputs.push_back(laidOut.commandOnly
                          ? std::nullopt
                          : Output(std::string(reinterpret_cast<char*>(out), laidOut.length)));
  }
  return outputs;
}

void ExpectLayout(const LayoutCase& c) {
  const std::vector<Output> outputs = LayOutLines(c.lines, c.format);
  // Ends this case if the counts differ, since the loop indexes both vectors; the caller still
  // goes on to the next case.
  ASSERT_EQ(outputs.size(), c.outputs.size()) << c.name;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(outputs[i], c.outputs[i]) << c.name << ", line " << i + 1;
  }
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// In the first file a justified body fills 69 columns behind the margin of 4. Its first paragraph
// line has 46 characters in words and 11 gaps: two spaces each make 68, so one gap gets a third.
// The line with ^Bbold^N is 73 characters long without its margin, because the two codes hide 4.
TEST(LayoutLineTest, WholeFilesFromTheDefaultSettings) {
  const LayoutCase kFiles[] = {
      {"FirstFile",
       {},
       {
           "!short: Right justification",
           "This is the first line of a paragraph that is long enough",
           "to show how the gaps grow; it goes on for one more line",
           "Last line of the paragraph.",
           "",
           "^X^TL",
           "Second paragraph with ^Bbold^N text, filled from the left side",
           "    !menu: Back",
       },
       {
           "!short: Right justification",
           "    This  is  the  first  line  of  a   paragraph  that  is  long  enough",
           "    to  show  how  the  gaps  grow;   it   goes  on  for  one  more  line",
           "    Last line of the paragraph.",
           "",
           std::nullopt,
           "    Second   paragraph   with  ^Bbold^N  text,  filled  from  the  left  side",
           "!menu: Back",
       }},
      {"SecondFile",
       {},
       {
           "^X^S60J^TR",
           "A short paragraph set to sixty columns",
           "  with strategy R and an indented line",
           "that ends here.",
           "",
           "A line with ^J keeps single gaps although",
           "more text follows.^F",
           "Now nothing is justified until the",
           "^Ocommand comes back on this line and",
           "the last line stays short.",
       },
       {
           std::nullopt,
           "    A    short    paragraph    set    to    sixty    columns",
           "      with    strategy    R    and    an    indented    line",
           "    that ends here.",
           "",
           "    A line with  keeps single gaps although",
           "    more text follows.",
           "    Now nothing is justified until the",
           "    command    comes    back    on     this     line     and",
           "    the last line stays short.",
       }},
  };
  for (const LayoutCase& file : kFiles) ExpectLayout(file);
}

// The target for the text behind the indent is width less margin less indent, plus the hidden
// width. IndentKeptInFrontOfBody gives 20 - 4 - 2 = 14, TargetZero 12 - 10 - 2 = 0 and
// TargetNegative 5 - 2 - 4 = -1; the last two leave the gaps alone. A tab is part of the text: in
// TabIsNoIndent it is one of the 8 characters.
TEST(LayoutLineTest, CommandsLookAheadTargetAndMargin) {
  using enum JustifyType;
  // 'aa bb' in a paragraph at width 20 with the default margin: widened to 16 characters.
  const std::string kWidened = "    aa" + Spaces(12) + "bb";
  // 70 '^A' codes hide 280 characters: the target 10 + 280 - 4 is held at 255 (not wrapped to
  // 30), and margin plus body are cut to 255.
  const std::string kCodes = Repeat("^A", 70);
  // The body holds 'a', 'b' and 140 characters of codes, so a target of 255 leaves 113 spaces for
  // the gap. With the margin that makes 259, and the cut to 255 drops the last two codes.
  const std::string kClamped = ("    a" + Spaces(113) + "b" + kCodes).substr(0, 255);
  const LayoutCase kCases[] = {
      {"EmptyLineGetsNoMargin", {}, {"", "x"}, {"", "    x"}},
      {"LineEmptiedByCommands", {}, {"^J", "^O", "x"}, {"", "", "    x"}},
      {"CommandOnlyLineYieldsNothingButTakesEffect",
       {},
       {"^X^S20J", "aa bb", "x"},
       {std::nullopt, kWidened, "    x"}},
      {"CommandGovernsItsOwnLine", {}, {"^S20Jaa bb", "x"}, {kWidened, "    x"}},
      {"MarginCommandGovernsItsOwnLine", {}, {"^S0Mtext"}, {"text"}},
      {"LookAheadJudgedBeforeItsCommands",
       {.width = 20},
       {"aa bb", "^X^F"},
       {kWidened, std::nullopt}},
      {"LastLineOfParagraphNotWidened", {.width = 20}, {"aa bb", ""}, {"    aa bb", ""}},
      {"SpacesOnlyLineSurvivingCommands",
       {.justifyOn = false},
       {"   ^O", "x"},
       {"       ", "    x"}},
      {"CommandRemovedFromEndKeepsSpace", {}, {"Hello ^J", "x"}, {"    Hello ", "    x"}},
      {"JustificationOff",
       {.width = 20, .justifyOn = false},
       {"aa bb", "x"},
       {"    aa bb", "    x"}},
      {"WidthZero", {.width = 0}, {"aa bb", "x"}, {"    aa bb", "    x"}},
      {"TargetZero",
       {.width = 12, .margin = 10},
       {"  aa bb", "x"},
       {Spaces(12) + "aa bb", Spaces(10) + "x"}},
      {"TargetNegative",
       {.width = 5, .margin = 2},
       {"    aa bb", "x"},
       {Spaces(6) + "aa bb", "  x"}},
      {"TargetAbove255Clamped",
       {.width = 10, .justifyType = L},
       {"a b" + kCodes, "x"},
       {kClamped, "    x"}},
      {"IndentKeptInFrontOfBody",
       {.width = 20, .justifyType = L},
       {"  aa bb", "x"},
       {"      aa" + Spaces(10) + "bb", "    x"}},
      {"DirectiveInsideParagraph",
       {},
       {"text", "   !index", "more"},
       {"    text", "!index", "    more"}},
      {"ExclamationMarkAfterTextIsNoDirective", {}, {"text !index"}, {"    text !index"}},
      {"TabIsNoIndent",
       {.width = 12, .justifyType = L},
       {"\taa bb", "x"},
       {"    \taa   bb", "    x"}},
      {"CutTo255WithMargin", {}, {std::string(253, 'x')}, {"    " + std::string(251, 'x')}},
  };
  for (const LayoutCase& c : kCases) ExpectLayout(c);
}

}  // namespace
}  // namespace tavo
