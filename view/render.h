// The viewer's rendering: a line of an NG source file as a help viewer shows it, as SGR text for
// a terminal, as plain text or as a line of an HTML page, and the page around such lines. Every
// byte shows from a PC code page, in UTF-8, none as a control character. Values in, bytes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textutil/short_string.h"
#include "view/code_pages.h"

namespace tavo {

enum class ViewFormat : std::uint8_t {
  kPlain,     // the text alone, display codes taken out
  kTerminal,  // attributes and colours as SGR sequences
  kHtml,      // a line of the <pre> of the page: spans with classes, characters escaped
};

struct ViewSettings {
  ViewFormat format = ViewFormat::kPlain;
  CodePage codePage = CodePage::k437;
  bool textOnly = false;            // directive lines are left out instead of shown
  bool trueColour = false;          // the terminal's colours as 24-bit SGR, in the page's RGB
  std::string_view lineEnd = "\n";  // written behind every line
};

/// A tab moves to the next multiple of this many columns.
inline constexpr int kTabWidth = 8;

/// The longest line end a renderer writes.
inline constexpr std::size_t kLongestLineEnd = 2;

/// The longest text one shown character becomes: a tab's spaces, or an escaped HTML character.
inline constexpr std::size_t kLongestGlyph = kTabWidth;

/// The longest text a change of attributes becomes: an SGR sequence (bold, underline, reverse and
/// two 24-bit colours), or an HTML span closed and another opened.
inline constexpr std::size_t kLongestSwitch = 48;

/// Bytes that RenderLine may write for one line: every character a change of attributes and a
/// glyph, the closing switch and the line end. The renderer's whole moves (sixteen bytes of text,
/// a piece) write a little past what it has written so far, well within this room: a change of
/// attributes takes two characters of codes, so that no line comes near it.
inline constexpr std::size_t kLongestRenderedLine =
    kMaxShortLength * (kLongestSwitch + kLongestGlyph) + kLongestSwitch + kLongestLineEnd;

/// A short text the renderer writes whole: its bytes are copied in one move and the output moves
/// on by its length, the room of a line leaving the slack (see kLongestRenderedLine).
template <std::size_t kSize>
struct Piece {
  std::array<char, kSize> bytes{};
  std::uint8_t length = 0;
};

/// One code's text in the output: its UTF-8 bytes, or its escaped form in HTML.
using Glyph = Piece<kLongestGlyph>;

/// The settings, the glyph of every code under them and the pieces that a change of attributes
/// is written with, made once for a run.
struct LineRenderer {
  ViewSettings settings;
  std::array<Glyph, 256> glyphs;
  // The byte shows as itself and is read as text: printable ASCII, no caret, not escaped.
  std::array<bool, 256> copied{};
  // SGR: "ESC [ 0" and the attributes, by bold 1, dim 2, underline 4, reverse 8; then, with a
  // colour, its foreground and background parameters, by the colour's nibble.
  std::array<Piece<16>, 16> sgrAttributes;
  // The whole SGR sequence of attributes with no colour, 'm' included, by the same index: the
  // sixteen bytes written in one move, then the length.
  std::array<std::array<char, 16>, 16> sgrSwitches{};
  std::array<std::uint8_t, 16> sgrSwitchLengths{};
  std::array<Piece<24>, 16> sgrForegrounds;
  std::array<Piece<24>, 16> sgrBackgrounds;
  // The rest of the sequence with a colour, by the colour's attribute byte: its foreground and
  // background parameters and 'm', written in one move of the 48 bytes, then the length.
  std::array<std::array<char, 48>, 256> sgrColours{};
  std::array<std::uint8_t, 256> sgrColourLengths{};
  // HTML: the classes of a span for a colour (as shown, reversed or not), then those of bold 1
  // and underline 2, with 4 when the colour's classes come before them.
  std::array<Piece<8>, 256> htmlColours;
  std::array<Piece<8>, 8> htmlStyles;
  Piece<kLongestLineEnd> lineEnd;
};

LineRenderer MakeLineRenderer(const ViewSettings& settings);

/// Writes `line` (at most 255 characters) as the settings show it, followed by the line end, to
/// `out`, which has room for kLongestRenderedLine bytes; gives the number of bytes written. Every
/// line starts with no attribute, and one that ends with attributes on switches them off in front
/// of the line end. A directive line (first non-blank '!') shows its DirectiveWord dimmed and
/// the rest as any other line, or is left out (0 bytes) with `textOnly`.
std::size_t RenderLine(const LineRenderer& renderer, std::string_view line, char* out);
inline std::size_t RenderLine(const LineRenderer& renderer, const ShortString& line, char* out) {
  return RenderLine(renderer, View(line), out);
}

/// What RenderHeldLines did: the bytes of the held text it took, and the bytes it wrote.
struct HeldRendering {
  std::size_t taken = 0;
  std::size_t written = 0;
};

/// Writes the lines of `held`, text as tavo writes it (every line ended by CR LF, none holding a
/// CR or more than 255 characters), to `out` as RenderLine writes each line that a reader of the
/// text is handed (without the spaces at its end), one after another while `room` bytes at `out`
/// take another longest line: `taken` 0 means that `room` is less.
HeldRendering RenderHeldLines(const LineRenderer& renderer, std::string_view held, char* out,
                              std::size_t room);

/// The characters of a directive line that show dimmed, as they stand: its leading blanks and
/// its word, from the '!' up to and including the first colon, or up to the first blank or the
/// line's end where no colon comes before them.
std::size_t DirectiveWordEnd(std::string_view directiveLine);

/// A colour as the page and a 24-bit terminal give it.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

/// The 16 colours of a PC text screen, in its order: black, blue, green, cyan, red, magenta,
/// brown, light grey, then the bright forms of the eight.
inline constexpr std::array<Rgb, 16> kPalette = {{{0x00, 0x00, 0x00},
                                                  {0x00, 0x00, 0xAA},
                                                  {0x00, 0xAA, 0x00},
                                                  {0x00, 0xAA, 0xAA},
                                                  {0xAA, 0x00, 0x00},
                                                  {0xAA, 0x00, 0xAA},
                                                  {0xAA, 0x55, 0x00},
                                                  {0xAA, 0xAA, 0xAA},
                                                  {0x55, 0x55, 0x55},
                                                  {0x55, 0x55, 0xFF},
                                                  {0x55, 0xFF, 0x55},
                                                  {0x55, 0xFF, 0xFF},
                                                  {0xFF, 0x55, 0x55},
                                                  {0xFF, 0x55, 0xFF},
                                                  {0xFF, 0xFF, 0x55},
                                                  {0xFF, 0xFF, 0xFF}}};

/// The dimmed directive words on the page: a grey between the screen's dark and light grey that
/// keeps a contrast above 4.5:1 with the black screen.
inline constexpr Rgb kDimColour = {0x80, 0x80, 0x80};

/// The top of the HTML page, up to and including its <pre>: `title` (UTF-8; a byte that is no
/// part of a valid character, or a control character, shows as U+FFFD) escaped as the title and
/// as the heading above the text, and the style sheet.
std::string HtmlPageStart(std::string_view title, std::string_view lineEnd);

/// The rest of the HTML page from the </pre> on.
std::string HtmlPageEnd(std::string_view lineEnd);

}  // namespace tavo
