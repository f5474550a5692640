/*
 * Checks byte for byte how a line of coded text turns into terminal, plain and HTML output, how a
 * block of lines ended by CR LF is rendered in one call, and what an HTML page puts around the
 * text. Single lines go through a helper that builds settings, makes a renderer from them and
 * hands it a buffer sized for the longest line. The block tests either compare with the
 * single-line renderer or give the exact output and the count of input bytes taken. The page tests
 * search the generated markup, and read colours back out of its style sheet to compute contrast.
 */
#include "view/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavo {
namespace {

// "⟨1;4⟩" in an expected terminal text stands for the SGR sequence ESC "[1;4m".
std::string Sgr(std::string text) {
  // Each bracket is several bytes in UTF-8, so the replacement takes the notation's own size and
  // not one char. The search goes on from the place just replaced; neither sequence contains a
  // bracket, so the loop ends. "⟨0;1⟩b" becomes ESC "[0;1mb".
  for (const auto& [notation, sequence] : {std::pair{"⟨", "\x1b["}, std::pair{"⟩", "m"}}) {
    for (std::size_t at = text.find(notation); at != std::string::npos;
         at = text.find(notation, at)) {
      text.replace(at, std::string_view(notation).size(), sequence);
    }
  }
  return text;
}

// Returns the rendering with its line end, always LF here, so callers add "\n" to what they
// expect. A result of "" therefore means that not even a line end was written.
std::string Render(const std::string& line, ViewFormat format, CodePage page = CodePage::k437,
                   bool textOnly = false, bool trueColour = false) {
  ViewSettings settings;
  settings.format = format;
  settings.codePage = page;
  settings.textOnly = textOnly;
  settings.trueColour = trueColour;
  settings.lineEnd = "\n";
  const LineRenderer renderer = MakeLineRenderer(settings);
  // RenderLine gets a bare pointer and no size, so the buffer must have room for the longest
  // rendering before the call.
  std::vector<char> out(kLongestRenderedLine);
  // Conversion and rendering share one statement, so a temporary made for the line lives until
  // RenderLine has returned.
  const std::size_t size = RenderLine(renderer, View(MakeShort(line)), out.data());
  return std::string(out.data(), size);
}

// One line with its three renderings, all without the line end, which the test adds.
struct RenderCase {
  const char* name;
  std::string line;
  std::string terminal;  // in the "{...}" notation of Sgr
  std::string plain;
  std::string html;
};

// Bytes 0 to 127, and 128 to 255: the most a line holds is 255.
std::string Codes(int first, int last) {
  std::string codes;
  // The counter is an int because a char could not count past the last code; the cast then gives
  // the byte, negative where char is signed.
  for (int code = first; code <= last; ++code) codes += static_cast<char>(code);
  return codes;
}

// What the PC screen shows for 0 to 127: 0 blank, the tab at 9 moving on to column 16, the
// caret at 94 standing before '_' as no code.
const std::string kLow437Shown =
    " ☺☻♥♦♣♠•◘       ◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?@"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂";
// Differs from the shown text only in the four characters escaped for HTML: the double quote, the
// ampersand and the two angle brackets. The apostrophe stays as it is.
const std::string kLow437Html =
    " ☺☻♥♦♣♠•◘       ◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !&quot;#$%&amp;'()*+,-./0123456789:;&lt;=&gt;?@"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂";
// The last code, 255, is a no-break space, written as an escape since it would look like a blank
// here. Nothing in this half needs escaping, so the HTML case uses the same text.
const std::string kHigh437Shown =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓"
    "╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// Code 240 is shown as a hyphen that takes its column.
const std::string kHigh850Shown =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌"
    "█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´‐±‗¾¶§÷¸°¨·¹³²■\u00A0";

// A switch is written only when a character follows under attributes that differ from those in
// force: "^B^Bx" and "x^B^A1E" give a bare x. Every switch starts with 0 and names the whole new
// set, so "^Bb^A1Ec" repeats the 1 in its second switch. B, U and R toggle, while N clears the
// colour too.
TEST(RenderLineTest, ShowsCodesAsAttributesInEachFormat) {
  // In ^A1E the first digit is the background and the second the text: 1 and 14 give 44 and 93.
  // The page's numbers swap red and blue against the terminal's, so 4 becomes 41 and 3 becomes 46.
  // HTML keeps the page's numbers, swaps the two itself for reverse (f1 b14) and leaves out the
  // default, 7 on 0. Tabs count columns, not bytes or codes: two box characters of three bytes
  // each are followed by six spaces to reach column 8.
  const RenderCase kCases[] = {
      {"Empty", "", "", "", ""},
      {"PlainText", "some text", "some text", "some text", "some text"},
      {"Bold", "a ^Bbold^B z", "a ⟨0;1⟩bold⟨0⟩ z", "a bold z",
       "a <span class=\"bo\">bold</span> z"},
      {"LowerCaseLetters", "^bb^n^uu^N", "⟨0;1⟩b⟨0;4⟩u⟨0⟩", "bu",
       "<span class=\"bo\">b</span><span class=\"u\">u</span>"},
      {"Underline", "^Uu^U", "⟨0;4⟩u⟨0⟩", "u", "<span class=\"u\">u</span>"},
      {"Reverse", "^Rr^R", "⟨0;7⟩r⟨0⟩", "r", "<span class=\"f0 b7\">r</span>"},
      {"AllThree", "^B^U^Rx^Ny", "⟨0;1;4;7⟩x⟨0⟩y", "xy", "<span class=\"f0 b7 bo u\">x</span>y"},
      {"ToggledTwiceIsOff", "^B^Bx", "x", "x", "x"},
      {"ColourYellowOnBlue", "^A1Ex^Ny", "⟨0;93;44⟩x⟨0⟩y", "xy",
       "<span class=\"f14 b1\">x</span>y"},
      {"ColourLowerCaseHex", "^a1ex", "⟨0;93;44⟩x⟨0⟩", "x", "<span class=\"f14 b1\">x</span>"},
      {"ColourBrightBackground", "^AF0x", "⟨0;30;107⟩x⟨0⟩", "x", "<span class=\"f0 b15\">x</span>"},
      {"ColourPaletteOrder", "^A46x^A35y", "⟨0;33;41⟩x⟨0;35;46⟩y⟨0⟩", "xy",
       "<span class=\"f6 b4\">x</span><span class=\"f5 b3\">y</span>"},
      {"ColourOfTheScreenItself", "^A07x", "⟨0;37;40⟩x⟨0⟩", "x", "x"},
      {"ColourAfterBold", "^Bb^A1Ec^Nd", "⟨0;1⟩b⟨0;1;93;44⟩c⟨0⟩d", "bcd",
       "<span class=\"bo\">b</span><span class=\"f14 b1 bo\">c</span>d"},
      {"ColourReversed", "^A1E^Rx", "⟨0;7;93;44⟩x⟨0⟩", "x", "<span class=\"f1 b14\">x</span>"},
      {"NormalEndsEverything", "^B^U^A1Ex^Ny", "⟨0;1;4;93;44⟩x⟨0⟩y", "xy",
       "<span class=\"f14 b1 bo u\">x</span>y"},
      {"AttributesAtTheLineEnd", "x^B^A1E", "x", "x", "x"},
      {"CodesBetweenCodesOnly", "^Bx^B^U^B^By", "⟨0;1⟩x⟨0;4⟩y⟨0⟩", "xy",
       "<span class=\"bo\">x</span><span class=\"u\">y</span>"},
      {"UnterminatedColour", "a^A1", "a^A1", "a^A1", "a^A1"},
      {"ColourAtTheLineEnd", "a^A", "a^A", "a^A", "a^A"},
      {"ColourWithoutHexDigits", "^AG1x^A1G", "^AG1x^A1G", "^AG1x^A1G", "^AG1x^A1G"},
      {"ColourBeforeACode", "^A^Bx", "^A⟨0;1⟩x⟨0⟩", "^Ax", "^A<span class=\"bo\">x</span>"},
      {"BoldOverAnUnterminatedColour", "^B^A1x", "⟨0;1⟩^A1x⟨0⟩", "^A1x",
       "<span class=\"bo\">^A1x</span>"},
      {"CharacterCode", "^C10^c41^C3c^C09^C5E^C00.", "►A<○^ .", "►A<○^ .", "►A&lt;○^ ."},
      {"CharacterWithAttributes", "^B^CC9^N", "⟨0;1⟩╔⟨0⟩", "╔", "<span class=\"bo\">╔</span>"},
      {"UnterminatedCharacter", "^C1", "^C1", "^C1", "^C1"},
      {"EscapedCaret", "^^B ^^^B", "^B ^", "^B ^", "^B ^"},
      {"CaretAtTheLineEnd", "a^", "a^", "a^", "a^"},
      {"OtherPairsAsTheyStand", "^x^F^1", "^x^F^1", "^x^F^1", "^x^F^1"},
      {"TabStops", "a\tb^Bcd\te\t", "a       b⟨0;1⟩cd     e       ⟨0⟩", "a       bcd     e       ",
       "a       b<span class=\"bo\">cd     e       </span>"},
      {"TabBehindAWideCharacter", "\xC9\xCD\t|", "╔═      |", "╔═      |", "╔═      |"},
      {"CaretBeforeATab", "^\tx", "^       x", "^       x", "^       x"},
      {"EscapeBytesInTheFile",
       "\x1b[31mred\x1b]0;title\x07\x9b"
       "2J",
       "←[31mred←]0;title•¢2J", "←[31mred←]0;title•¢2J", "←[31mred←]0;title•¢2J"},
      {"HtmlCharacters", "<a href=\"x\">&amp;</a>", "<a href=\"x\">&amp;</a>",
       "<a href=\"x\">&amp;</a>", "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
      // A directive's word dimmed as it stands, the rest as text.
      {"Directive", "!name: x ^Bbold^N", "⟨0;2⟩!name:⟨0⟩ x ⟨0;1⟩bold⟨0⟩", "!name: x bold",
       "<span class=\"d\">!name:</span> x <span class=\"bo\">bold</span>"},
      {"DirectiveLogo", "!short: ^A1F\xDC\xDF^A10\xDB^N x",
       "⟨0;2⟩!short:⟨0⟩ ⟨0;97;44⟩▄▀⟨0;30;44⟩█⟨0⟩ x", "!short: ▄▀█ x",
       "<span class=\"d\">!short:</span> <span class=\"f15 b1\">▄▀</span><span class=\"f0 "
       "b1\">█</span> x"},
      {"DirectiveCodeRightBehindTheColon", "!short:^BTutor01^N  Lesson one",
       "⟨0;2⟩!short:⟨0;1⟩Tutor01⟨0⟩  Lesson one", "!short:Tutor01  Lesson one",
       "<span class=\"d\">!short:</span><span class=\"bo\">Tutor01</span>  Lesson one"},
      {"DirectiveWithoutAColon", "!seealso x^By", "⟨0;2⟩!seealso⟨0⟩ x⟨0;1⟩y⟨0⟩", "!seealso xy",
       "<span class=\"d\">!seealso</span> x<span class=\"bo\">y</span>"},
      {"DirectiveBlankBeforeTheColon", "!file a:b", "⟨0;2⟩!file⟨0⟩ a:b", "!file a:b",
       "<span class=\"d\">!file</span> a:b"},
      {"DirectiveWordAlone", "!end", "⟨0;2⟩!end⟨0⟩", "!end", "<span class=\"d\">!end</span>"},
      {"DirectiveWordKeepsItsCodes", "!^Bx: ^^", "⟨0;2⟩!^Bx:⟨0⟩ ^", "!^Bx: ^",
       "<span class=\"d\">!^Bx:</span> ^"},
      {"DirectiveColonOnly", "!:^U<", "⟨0;2⟩!:⟨0;4⟩<⟨0⟩", "!:<",
       "<span class=\"d\">!:</span><span class=\"u\">&lt;</span>"},
      {"IndentedDirective", "  !x\t<", "⟨0;2⟩  !x⟨0⟩    <", "  !x    <",
       "<span class=\"d\">  !x</span>    &lt;"},
      {"DirectiveTabStopsGoOn", "!a:\t^Bb", "⟨0;2⟩!a:⟨0⟩     ⟨0;1⟩b⟨0⟩", "!a:     b",
       "<span class=\"d\">!a:</span>     <span class=\"bo\">b</span>"},
      {"TabThenBangIsNoDirective", "\t!x", "        !x", "        !x", "        !x"},
      {"Bytes0To127", Codes(0, 127), kLow437Shown, kLow437Shown, kLow437Html},
      {"Bytes128To255", Codes(128, 255), kHigh437Shown, kHigh437Shown, kHigh437Shown},
  };
  // Every row runs in all three formats, so a change to one format cannot pass unnoticed in
  // another; the name tells which row failed.
  for (const RenderCase& c : kCases) {
    EXPECT_EQ(Render(c.line, ViewFormat::kTerminal), Sgr(c.terminal) + "\n") << c.name;
    EXPECT_EQ(Render(c.line, ViewFormat::kPlain), c.plain + "\n") << c.name;
    EXPECT_EQ(Render(c.line, ViewFormat::kHtml), c.html + "\n") << c.name;
  }
}

// Runs of characters that show as their own byte are found many bytes at a time; every byte,
// at every place of a line longer than a run, shows as it does alone, in a line too short for
// runs.
TEST(RenderLineTest, EveryByteAtEveryPlaceOfALongLine) {
  // Strips the one-byte line end, so that the rest can be set between other characters.
  const auto body = [](const std::string& line, ViewFormat format) {
    const std::string shown = Render(line, format);
    return shown.substr(0, shown.size() - 1);
  };
  constexpr int kLength = 40;
  for (const ViewFormat format : {ViewFormat::kPlain, ViewFormat::kHtml}) {
    // An int counter is needed to reach 256 and end the loop.
    for (int code = 0; code < 256; ++code) {
      // A tab, a caret and a directive's mark depend on what stands around them.
      if (code == '\t' || code == '^' || code == '!') continue;
      // The byte on its own is the measure for all 40 places. It may be longer than one byte: '<'
      // gives "&lt;" in HTML, so the expected line is then 43 bytes before its line end.
      const std::string alone = body(std::string(1, static_cast<char>(code)), format);
      for (int at = 0; at < kLength; ++at) {
        std::string line(kLength, 'a');
        line[at] = static_cast<char>(code);
        const std::string expected =
            std::string(at, 'a') + alone + std::string(kLength - 1 - at, 'a') + "\n";
        // ASSERT and not EXPECT: the loops make 2 * 253 * 40 = 20240 comparisons, and one broken
        // byte would otherwise report at each of its places.
        ASSERT_EQ(Render(line, format), expected) << code << " at " << at;
      }
    }
  }
}

TEST(RenderLineTest, CodePage850) {
  // The same bytes give other characters than on page 437: 0xD5 is ı here and ╒ there.
  EXPECT_EQ(Render(Codes(128, 255), ViewFormat::kPlain, CodePage::k850), kHigh850Shown + "\n");
  // Below 128 the two pages agree.
  EXPECT_EQ(Render(Codes(0, 127), ViewFormat::kPlain, CodePage::k850), kLow437Shown + "\n");
}

// 24-bit colours in the RGB of the page's palette; the rest as in 16 colours.
TEST(RenderLineTest, TrueColourInThePagesRgb) {
  // After 38;2 come red, green and blue of the text, after 48;2 those of the background: ^A46
  // gives 170;85;0 on 170;0;0. Reverse stays the terminal's work, a 7 with the colours unswapped,
  // and a line that sets no colour gets no RGB at all.
  const struct {
    const char* name;
    std::string line;
    std::string terminal;
  } kCases[] = {
      {"YellowOnBlue", "^A1Ex^Ny", "⟨0;38;2;255;255;85;48;2;0;0;170⟩x⟨0⟩y"},
      {"BrownOnRed", "^A46x", "⟨0;38;2;170;85;0;48;2;170;0;0⟩x⟨0⟩"},
      {"WhiteOnBlack", "^A0Fx", "⟨0;38;2;255;255;255;48;2;0;0;0⟩x⟨0⟩"},
      {"BoldUnderlineReverse", "^B^U^R^AF0x", "⟨0;1;4;7;38;2;0;0;0;48;2;255;255;255⟩x⟨0⟩"},
      {"NoColourNoChange", "^Bx", "⟨0;1⟩x⟨0⟩"},
      {"DirectiveLogo", "!short:^A1F\xDC", "⟨0;2⟩!short:⟨0;38;2;255;255;255;48;2;0;0;170⟩▄⟨0⟩"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Render(c.line, ViewFormat::kTerminal, CodePage::k437, false, true),
              Sgr(c.terminal) + "\n")
        << c.name;
    // Plain text and the page do not change.
    EXPECT_EQ(Render(c.line, ViewFormat::kPlain, CodePage::k437, false, true),
              Render(c.line, ViewFormat::kPlain))
        << c.name;
    EXPECT_EQ(Render(c.line, ViewFormat::kHtml, CodePage::k437, false, true),
              Render(c.line, ViewFormat::kHtml))
        << c.name;
  }
}

// A directive left out takes its line end with it and gives "", where an empty line still gives
// "\n". Blanks before the mark do not hide a directive, but text before it makes the line
// ordinary, as in "a !x".
TEST(RenderLineTest, TextOnlyLeavesDirectivesOut) {
  for (const ViewFormat format : {ViewFormat::kPlain, ViewFormat::kTerminal, ViewFormat::kHtml}) {
    EXPECT_EQ(Render("  !seealso: x", format, CodePage::k437, true), "");
    EXPECT_EQ(Render("", format, CodePage::k437, true), "\n");
    EXPECT_EQ(Render("a !x", format, CodePage::k437, true), "a !x\n");
  }
}

TEST(RenderLineTest, WritesTheLineEndItIsGiven) {
  ViewSettings settings;
  settings.format = ViewFormat::kTerminal;
  settings.lineEnd = "\r\n";
  const LineRenderer renderer = MakeLineRenderer(settings);
  std::vector<char> out(kLongestRenderedLine);
  const std::size_t size = RenderLine(renderer, "^Bx", out.data());
  // The reset stands before the line end, so no attribute runs on into the next line.
  EXPECT_EQ(std::string(out.data(), size), "\x1b[0;1mx\x1b[0m\r\n");
}

// The longest renderings: a switch before every character, each character escaped or a tab.
TEST(RenderLineTest, LongestLinesFitTheRoomGiven) {
  // The toggles flip at every repeat, so the attributes differ before each character and a new
  // switch is due each time. The tabs widen most in columns, 255 * 8 = 2040 spaces, and the 255
  // blocks take three bytes each in UTF-8, 765 in all.
  const std::string lines[] = {
      [] {
        std::string line;
        while (line.size() + 6 <= 255) line += "^B^A1E&";
        return line;
      }(),
      [] {
        std::string line;
        while (line.size() + 14 <= 255) line += "^B^U^R^AFF^C00";
        return line;
      }(),
      std::string(255, '\t'),
      std::string(255, '\xDB'),
      [] {
        // Five bytes a repeat fill the line exactly: 51 * 5 = 255.
        std::string line;
        while (line.size() + 5 <= 255) line += "^R^U&";
        return line;
      }(),
  };
  for (const std::string& line : lines) {
    for (const ViewFormat format : {ViewFormat::kPlain, ViewFormat::kTerminal, ViewFormat::kHtml}) {
      // Asks for more than a fit: kLongestGlyph bytes must stay free behind the rendering, line
      // end included.
      EXPECT_LE(Render(line, format).size() + kLongestGlyph, kLongestRenderedLine);
    }
    EXPECT_LE(
        Render(line, ViewFormat::kTerminal, CodePage::k437, false, true).size() + kLongestGlyph,
        kLongestRenderedLine);
  }
}

// Text as tavo writes it, lines ended by CR LF, comes out of RenderHeldLines as RenderLine writes
// each line: the CR ends a line wherever it stops the line's last run, behind a code, a caret
// or a code cut short by the line's end, in a line shorter or longer than the pieces it is read
// in, far from the end of the held text and near it.
TEST(RenderHeldLinesTest, SameAsEachLineRendered) {
  std::string everyByte;
  for (int code = 0; code < 256; ++code) {
    // CR and LF are left out because they would split the line in the held text. The other 254
    // bytes are cut into two lines below, as one line holds 255 at most and shorter ones also vary
    // where each byte stands.
    if (code != '\r' && code != '\n') everyByte += static_cast<char>(code);
  }
  // No line here may end in a space: RenderHeldLines drops such spaces, which the next test covers
  // on its own.
  const std::vector<std::string> lines = {
      "",
      "x",
      "    some text in a margin",
      "    ^Bbold^N and ^A1Ecolour^N, ^^ and ^Uunderline^U",
      "ends in a code^B",
      "ends in a caret^",
      "ends in a colour cut short^A1",
      "ends in a colour without digits^A",
      "^A1Fx",
      "tabs\tat\tstops^B\t",
      "<markup> & \"quotes\" on a page",
      "!short: a ^Bdirective^N line",
      "  !seealso",
      "!short:^Bno blank^N behind the colon",
      std::string(17, ' ') + "!seealso: far in",
      std::string(15, ' ') + "!seealso: the mark last of the first sixteen",
      std::string(16, ' ') + "!seealso: the mark first behind them",
      "",
      "!short: behind an empty line",
      std::string(255, 'y'),
      std::string(15, 'z') + "^",
      std::string(16, 'z') + "^",
      everyByte.substr(0, 120),
      everyByte.substr(120),
      "!seealso: a directive line near the end^B",
      "",
  };
  std::string held;
  for (const std::string& line : lines) held += line + "\r\n";
  for (const ViewFormat format : {ViewFormat::kPlain, ViewFormat::kTerminal, ViewFormat::kHtml}) {
    // With textOnly a directive gives no output, yet its bytes must still count as taken.
    for (const bool textOnly : {false, true}) {
      ViewSettings settings;
      settings.format = format;
      settings.textOnly = textOnly;
      settings.lineEnd = "\r\n";
      const LineRenderer renderer = MakeLineRenderer(settings);
      std::string expected;
      std::vector<char> out(kLongestRenderedLine);
      for (const std::string& line : lines) {
        // The order in which the two arguments are evaluated does not matter: the pointer stays
        // the same, and append reads the bytes only after RenderLine has written them.
        expected.append(out.data(), RenderLine(renderer, line, out.data()));
      }
      // Room for a longest line per line, so the call never stops early and must take all of the
      // held text.
      const std::size_t room = lines.size() * kLongestRenderedLine;
      std::vector<char> all(room);
      const HeldRendering done = RenderHeldLines(renderer, held, all.data(), room);
      EXPECT_EQ(done.taken, held.size()) << static_cast<int>(format) << textOnly;
      EXPECT_EQ(std::string(all.data(), done.written), expected)
          << static_cast<int>(format) << textOnly;
    }
  }
}

// A line that ends in spaces shows as the reader of the text is handed it, without them, the
// switch in front of them too; the rendering stops when the room left does not take another
// longest line.
TEST(RenderHeldLinesTest, TrimsSpacesAtTheEndAndStopsForRoom) {
  // The line end is left at its default, which the expected texts below show to be a bare LF.
  ViewSettings settings;
  settings.format = ViewFormat::kTerminal;
  const LineRenderer renderer = MakeLineRenderer(settings);
  std::vector<char> out(3 * kLongestRenderedLine);
  const struct {
    const char* name;
    std::string held;
    std::size_t room;
    // Counts input bytes, with each CR LF and any spaces trimmed: in "SpacesAtTheEnd" 3 + 9 + 3 =
    // 15. It falls on the start of a line, so rendering can go on from there.
    std::size_t taken;
    std::string written;
  } kCases[] = {
      {"SpacesAtTheEnd", "a\r\n^Bb^B  \r\nc\r\n", out.size(), 15, "a\n\x1b[0;1mb\x1b[0m\nc\n"},
      {"SwitchInFrontOfThem", "^Bb ^N \r\n", out.size(), 9, "\x1b[0;1mb \x1b[0m\n"},
      {"SpacesAlone", "  \r\nc\r\n", out.size(), 7, "\nc\n"},
      {"DirectiveEndingInASpace", "a\r\n!x: ^By \r\n", out.size(), 13,
       "a\n\x1b[0;2m!x:\x1b[0m \x1b[0;1my\x1b[0m\n"},
      {"RoomForOneLine", "a\r\nb\r\n", kLongestRenderedLine, 3, "a\n"},
      {"RoomForTwo", "a\r\nb\r\nc\r\n", kLongestRenderedLine + 2, 6, "a\nb\n"},
      {"NoRoom", "a\r\n", kLongestRenderedLine - 1, 0, ""},
  };
  for (const auto& c : kCases) {
    // Before each line a whole kLongestRenderedLine must be free, however short the line is. With
    // that plus 2, "a\n" uses the 2 and leaves just enough for b; after "b\n" the room is 2 short,
    // so c stays and 6 bytes are taken.
    const HeldRendering done = RenderHeldLines(renderer, c.held, out.data(), c.room);
    EXPECT_EQ(done.taken, c.taken) << c.name;
    EXPECT_EQ(std::string(out.data(), done.written), c.written) << c.name;
  }
}

TEST(HtmlPageTest, TitleIsEscapedAndValidUtf8) {
  const struct {
    const char* name;
    // Bytes that are no valid UTF-8 are replaced one by one: a surrogate's three bytes give three
    // U+FFFD, a sequence cut after two gives two. A control character that is valid UTF-8 gives
    // one, though U+009B takes two bytes. The literal is split before the b, which would otherwise
    // be read as a further hex digit.
    std::string title;
    std::string shown;
  } kCases[] = {
      {"Plain", "guide.txt", "guide.txt"},
      {"Markup", "<a&b>\".txt", "&lt;a&amp;b&gt;&quot;.txt"},
      {"Utf8Kept", "résumé ☺.txt", "résumé ☺.txt"},
      {"InvalidBytes",
       "a\xFF\xC0\xAF"
       "b\xE2\x82",
       "a\uFFFD\uFFFD\uFFFDb\uFFFD\uFFFD"},
      {"Surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"ControlCharacters", "a\x1b[1m\x07\xC2\x9B", "a\uFFFD[1m\uFFFD\uFFFD"},
  };
  for (const auto& c : kCases) {
    const std::string page = HtmlPageStart(c.title, "\n");
    EXPECT_NE(page.find("<title>" + c.shown + "</title>\n"), std::string::npos) << c.name;
  }
}

// The colour "#rrggbb" that follows `key` in `text`, after its first occurrence.
std::array<int, 3> ColourAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  // A gtest ASSERT cannot be used in a function that returns a value, so the failure is recorded
  // above and black is returned.
  if (at == std::string::npos) return {};
  // The key must end in '#', so that the six hex digits start right behind it: "aa5500" gives 170,
  // 85 and 0.
  const std::string hex = text.substr(at + key.size(), 6);
  std::array<int, 3> rgb{};
  for (int i = 0; i < 3; ++i) rgb[i] = std::stoi(hex.substr(2 * i, 2), nullptr, 16);
  return rgb;
}

// The contrast ratio of two sRGB colours, as WCAG defines it.
double Contrast(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  const auto luminance = [](const std::array<int, 3>& rgb) {
    double linear[3];
    for (int i = 0; i < 3; ++i) {
      const double c = rgb[i] / 255.0;
      // Undoes the sRGB curve, because the weights below apply to linear light and not to stored
      // values. They add up to 1, so white has luminance 1 and black 0.
      linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  // The brighter colour goes on top, so the order of the arguments does not matter. White and
  // black give 1.05 / 0.05 = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(HtmlPageTest, StandaloneDarkUtf8PageWithTheSixteenColours) {
  const std::string start = HtmlPageStart("guide <1>.txt", "\r\n");
  EXPECT_TRUE(
      start.starts_with("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
                        "<meta charset=\"utf-8\">\r\n"
                        "<meta name=\"color-scheme\" content=\"dark\">\r\n"));
  EXPECT_NE(start.find(":root { color-scheme: dark; }"), std::string::npos);
  // The file name as the heading, right above the text.
  EXPECT_TRUE(start.ends_with(
      "</style>\r\n</head>\r\n<body>\r\n<h1>guide &lt;1&gt;.txt</h1>\r\n<pre>\r\n"));
  // The class numbers are those RenderLine writes into its spans, so both must follow the same
  // palette.
  EXPECT_NE(start.find(".f14 { color: #ffff55; } .b14 { background: #ffff55; }"),
            std::string::npos);
  EXPECT_NE(start.find(".f1 { color: #0000aa; } .b1 { background: #0000aa; }"), std::string::npos);
  // Brown breaks the palette's pattern: its green is 55 where a dark yellow would have aa.
  EXPECT_NE(start.find(".f6 { color: #aa5500; } .b6 { background: #aa5500; }"), std::string::npos);
  // At least a screen wide, and as wide as the longest line: nothing cut, nothing scrolled.
  EXPECT_NE(start.find("width: max-content; min-width: 80ch"), std::string::npos);
  EXPECT_EQ(start.find("overflow"), std::string::npos);
  EXPECT_EQ(HtmlPageEnd("\r\n"), "</pre>\r\n</body>\r\n</html>\r\n");
}

TEST(HtmlPageTest, DimmedTextIsReadableOnTheScreen) {
  const std::string start = HtmlPageStart("x", "\n");
  // Cut at the rule for pre, so that the first background and colour found are the screen's and
  // not those of an earlier rule.
  const std::string screen = start.substr(start.find("pre {"));
  const std::array<int, 3> background = ColourAfter(screen, "background: #");
  const std::array<int, 3> text = ColourAfter(screen, "color: #");
  // Searched in the whole page, so the dimmed rule may stand before or behind the one for pre.
  const std::array<int, 3> dim = ColourAfter(start, ".d { color: #");
  // 4.5 is the least contrast WCAG asks of normal text at level AA.
  EXPECT_GE(Contrast(dim, background), 4.5);
  // Dimmed: less bright than the screen's own text.
  EXPECT_LT(Contrast(dim, background), Contrast(text, background));
}

}  // namespace
}  // namespace tavo
