#include "view/render.h"

#include <bit>
#include <cstring>

#include "format/display_codes.h"
#include "format/visible_width.h"
#include "textutil/chars.h"
#include "textutil/simd.h"
#include "textutil/utf8.h"

namespace tavo {

namespace {

// The attributes that the display codes read so far ask for.
struct Attributes {
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool dim = false;  // a directive's word, which carries no other attribute
  int colour = -1;   // the value of the last '^A', or -1 for the screen's own colours
  bool operator==(const Attributes&) const = default;
};

// The screen's own colours, as an attribute byte: light grey on black.
constexpr int kScreenColour = 0x07;

// SGR numbers its eight colours black, red, green, yellow, blue, magenta, cyan, white: the PC's
// order with its bits 0 and 2 swapped. The bright ones have parameters of their own.
constexpr int SgrColour(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr int kSgrDirectForeground = 38;  // followed by 2 and the red, green and blue values
constexpr int kSgrDirectBackground = 48;
constexpr std::string_view kSgrReset = "\x1b[0m";

void Put(char*& out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  out += text.size();
}

void PutNumber(char*& out, int number) {
  out = PutDecimal(out, static_cast<std::uint64_t>(number));
}

// ";PARAMETER;2;R;G;B": a colour of the palette as a 24-bit SGR colour.
void PutDirectColour(char*& out, int parameter, int pc) {
  const Rgb rgb = kPalette[static_cast<std::size_t>(pc)];
  *out++ = ';';
  PutNumber(out, parameter);
  for (const int value : {2, int{rgb.red}, int{rgb.green}, int{rgb.blue}}) {
    *out++ = ';';
    PutNumber(out, value);
  }
}

// The SGR sequence that sets `wanted` from the terminal's own attributes.
void PutSgr(char*& out, const Attributes& wanted, bool trueColour) {
  Put(out, "\x1b[0");
  if (wanted.bold) Put(out, ";1");
  if (wanted.dim) Put(out, ";2");
  if (wanted.underline) Put(out, ";4");
  if (wanted.reverse) Put(out, ";7");
  if (wanted.colour >= 0) {
    const int foreground = wanted.colour & 0x0F;
    const int background = wanted.colour >> 4;
    if (trueColour) {
      PutDirectColour(out, kSgrDirectForeground, foreground);
      PutDirectColour(out, kSgrDirectBackground, background);
    } else {
      *out++ = ';';
      PutNumber(out, (foreground < 8 ? kSgrForeground : kSgrBrightForeground) +
                         SgrColour(foreground & 7));
      *out++ = ';';
      PutNumber(out, (background < 8 ? kSgrBackground : kSgrBrightBackground) +
                         SgrColour(background & 7));
    }
  }
  *out++ = 'm';
}

// The classes of a span with `wanted`, in front of their closing quote; nothing when the text
// looks as the screen's own.
void PutClasses(char*& out, const Attributes& wanted) {
  if (wanted.dim) {
    *out++ = 'd';
    return;
  }
  int colour = wanted.colour >= 0 ? wanted.colour : kScreenColour;
  if (wanted.reverse) colour = ((colour & 0x0F) << 4) | (colour >> 4);
  const int foreground = colour & 0x0F;
  const int background = colour >> 4;
  const char* const start = out;
  auto separate = [&] {
    if (out != start) *out++ = static_cast<char>(kSpace);
  };
  if (foreground != (kScreenColour & 0x0F)) {
    *out++ = 'f';
    PutNumber(out, foreground);
  }
  if (background != kScreenColour >> 4) {
    separate();
    *out++ = 'b';
    PutNumber(out, background);
  }
  if (wanted.bold) {
    separate();
    Put(out, "bo");
  }
  if (wanted.underline) {
    separate();
    *out++ = 'u';
  }
}

// What the line has shown so far: the attributes in force for its last character, and its
// column, for tabs.
struct LineState {
  Attributes shown;
  bool spanOpen = false;
  int column = 0;
};

// Makes `wanted` the attributes of the characters to come.
template <ViewFormat kFormat>
void Switch(const LineRenderer& renderer, const Attributes& wanted, LineState& state, char*& out) {
  if (wanted == state.shown) return;
  state.shown = wanted;
  if constexpr (kFormat == ViewFormat::kTerminal) {
    PutSgr(out, wanted, renderer.settings.trueColour);
  } else if constexpr (kFormat == ViewFormat::kHtml) {
    if (state.spanOpen) Put(out, "</span>");
    char* const open = out;
    Put(out, "<span class=\"");
    char* const classes = out;
    PutClasses(out, wanted);
    state.spanOpen = out != classes;
    if (state.spanOpen) {
      Put(out, "\">");
    } else {
      out = open;
    }
  }
}

// Back to the line's first attributes, at its end.
template <ViewFormat kFormat>
void SwitchOff(LineState& state, char*& out) {
  if constexpr (kFormat == ViewFormat::kTerminal) {
    if (state.shown != Attributes{}) Put(out, kSgrReset);
  } else if constexpr (kFormat == ViewFormat::kHtml) {
    if (state.spanOpen) Put(out, "</span>");
  }
}

void PutGlyph(const Glyph& glyph, LineState& state, char*& out) {
  // A glyph's bytes are copied whole and the end moved over its length: the room of a line
  // leaves this slack.
  std::memcpy(out, glyph.bytes.data(), glyph.bytes.size());
  out += glyph.length;
  ++state.column;
}

#if TAVO_SSE2
// A bit for each of the 16 bytes at `at` that shows as its own byte: printable ASCII, above 0x1F
// and below 0x7F as signed bytes, less the four characters a page escapes.
unsigned AsIsMask(const char* at, bool html) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i shown = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)),
                                _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)));
  if (html) {
    __m128i escaped = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<'));
    for (const char c : {'>', '&', '"'}) {
      escaped = _mm_or_si128(escaped, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    }
    shown = _mm_andnot_si128(escaped, shown);
  }
  return static_cast<unsigned>(_mm_movemask_epi8(shown));
}
#endif

// How many characters from `at` on show as their own byte (LineRenderer::asIs). On the bench
// corpus the vector form takes about a tenth off a whole run (0.88x with SGR, 0.91x with
// --format, paired against the byte-by-byte form).
inline std::size_t AsIsRun(const LineRenderer& renderer, const char* at, const char* const end) {
  const char* const start = at;
#if TAVO_SSE2
  // Sixteen bytes at a time, the last sixteen overlapping those before.
  if (end - at >= 16) {
    const bool html = renderer.settings.format == ViewFormat::kHtml;
    for (;; at += 16) {
      if (end - at < 16) at = end - 16;
      const unsigned mask = AsIsMask(at, html);
      if (mask != 0xFFFF) return static_cast<std::size_t>(at - start) + std::countr_one(mask);
      if (end - at == 16) return static_cast<std::size_t>(end - start);
    }
  }
#endif
  while (at != end && renderer.asIs[static_cast<unsigned char>(*at)]) ++at;
  return static_cast<std::size_t>(at - start);
}

// The characters of `text` as they stand, a tab moving to the next tab stop. Runs of characters
// that show as their own byte, most of any text, are copied whole.
inline void PutText(const LineRenderer& renderer, std::string_view text, LineState& state,
                    char*& out) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const std::size_t copied = AsIsRun(renderer, at, end);
    CopyText(reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(at),
             copied);
    at += copied;
    out += copied;
    state.column += static_cast<int>(copied);
    if (at == end) break;
    const char c = *at++;
    if (c == '\t') {
      const int spaces = kTabWidth - state.column % kTabWidth;
      std::memset(out, kSpace, kTabWidth);
      out += spaces;
      state.column += spaces;
      continue;
    }
    PutGlyph(renderer.glyphs[static_cast<unsigned char>(c)], state, out);
  }
}

// Text and display codes, walked pair by pair, from the state the line is in.
template <ViewFormat kFormat>
char* RenderCodes(const LineRenderer& renderer, std::string_view line, LineState& state,
                  char* out) {
  Attributes wanted;
  std::size_t position = 0;
  for (;;) {
    const std::size_t at = FindCaretPair(line, position);
    const std::string_view text = line.substr(position, at - position);
    if (!text.empty()) {
      Switch<kFormat>(renderer, wanted, state, out);
      PutText(renderer, text, state, out);
    }
    if (at == std::string_view::npos) break;
    position = at + kPairLength;
    const DisplayCode code = CodeOfPair(line[at + 1]);
    switch (code) {
      case DisplayCode::kBold:
        wanted.bold = !wanted.bold;
        continue;
      case DisplayCode::kUnderline:
        wanted.underline = !wanted.underline;
        continue;
      case DisplayCode::kReverse:
        wanted.reverse = !wanted.reverse;
        continue;
      case DisplayCode::kNormal:
        wanted = Attributes{};
        continue;
      case DisplayCode::kCaret:
        Switch<kFormat>(renderer, wanted, state, out);
        PutGlyph(renderer.glyphs[static_cast<unsigned char>(kCaret)], state, out);
        continue;
      case DisplayCode::kColour:
      case DisplayCode::kCharacter: {
        const int value = CodeValue(line, at);
        if (value < 0) break;  // without two hex digits: shown as it stands
        position = at + kValuedCodeLength;
        if (code == DisplayCode::kColour) {
          wanted.colour = value;
        } else {
          Switch<kFormat>(renderer, wanted, state, out);
          PutGlyph(renderer.glyphs[value], state, out);
        }
        continue;
      }
      case DisplayCode::kNone:
        break;
    }
    // No display code: the caret and the character behind it show.
    Switch<kFormat>(renderer, wanted, state, out);
    PutText(renderer, line.substr(at, kPairLength), state, out);
  }
  SwitchOff<kFormat>(state, out);
  return out;
}

// A whole line: a directive's word dimmed, as it stands, then the text.
template <ViewFormat kFormat>
char* RenderText(const LineRenderer& renderer, std::string_view line, bool directive, char* out) {
  LineState state;
  if (directive) {
    const std::size_t wordEnd = DirectiveWordEnd(line);
    Switch<kFormat>(renderer, Attributes{.dim = true}, state, out);
    PutText(renderer, line.substr(0, wordEnd), state, out);
    line.remove_prefix(wordEnd);
  }
  return RenderCodes<kFormat>(renderer, line, state, out);
}

Glyph Utf8Glyph(char32_t c) {
  Glyph glyph;
  char* out = glyph.bytes.data();
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  glyph.length = static_cast<std::uint8_t>(out - glyph.bytes.data());
  return glyph;
}

Glyph TextGlyph(std::string_view text) {
  Glyph glyph;
  std::memcpy(glyph.bytes.data(), text.data(), text.size());
  glyph.length = static_cast<std::uint8_t>(text.size());
  return glyph;
}

// The characters that HTML text must not hold as they are.
std::string_view HtmlEscape(char32_t c) {
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    default:
      return {};
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// The next character of `text` from `i` on, moving `i` past it; a byte that does not start a
// well-formed UTF-8 sequence gives U+FFFD and moves on by one.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const std::size_t length = Utf8SequenceAt(text.substr(i));
  if (length == 0) {
    ++i;
    return kReplacement;
  }
  const char32_t c = DecodeUtf8(text.substr(i), length);
  i += length;
  return c;
}

std::string EscapedTitle(std::string_view title) {
  std::string escaped;
  for (std::size_t i = 0; i < title.size();) {
    char32_t c = NextCharacter(title, i);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = kReplacement;
    if (const std::string_view escape = HtmlEscape(c); !escape.empty()) {
      escaped += escape;
    } else {
      const Glyph glyph = Utf8Glyph(c);
      escaped.append(glyph.bytes.data(), glyph.length);
    }
  }
  return escaped;
}

}  // namespace

LineRenderer MakeLineRenderer(const ViewSettings& settings) {
  LineRenderer renderer;
  renderer.settings = settings;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = GlyphOf(settings.codePage, static_cast<unsigned char>(code));
    const std::string_view escape =
        settings.format == ViewFormat::kHtml ? HtmlEscape(c) : std::string_view();
    renderer.glyphs[code] = escape.empty() ? Utf8Glyph(c) : TextGlyph(escape);
    renderer.asIs[code] = escape.empty() && c == static_cast<char32_t>(code) && c != '\t';
  }
  return renderer;
}

std::size_t DirectiveWordEnd(std::string_view directiveLine) {
  const std::size_t mark = directiveLine.find(kDirectiveMark);
  if (mark == std::string_view::npos) return 0;
  const std::size_t end = directiveLine.find_first_of(":\t ", mark);
  if (end == std::string_view::npos) return directiveLine.size();
  return directiveLine[end] == ':' ? end + 1 : end;
}

std::size_t RenderLine(const LineRenderer& renderer, std::string_view line, char* out) {
  const bool directive = IsDirectiveLine(line);
  if (directive && renderer.settings.textOnly) return 0;
  char* end = out;
  switch (renderer.settings.format) {
    case ViewFormat::kPlain:
      end = RenderText<ViewFormat::kPlain>(renderer, line, directive, out);
      break;
    case ViewFormat::kTerminal:
      end = RenderText<ViewFormat::kTerminal>(renderer, line, directive, out);
      break;
    case ViewFormat::kHtml:
      end = RenderText<ViewFormat::kHtml>(renderer, line, directive, out);
      break;
  }
  Put(end, renderer.settings.lineEnd);
  return static_cast<std::size_t>(end - out);
}

// "#rrggbb".
std::string CssColour(Rgb rgb) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text = "#";
  for (const int value : {int{rgb.red}, int{rgb.green}, int{rgb.blue}}) {
    (text += kHex[static_cast<std::size_t>(value >> 4)]) +=
        kHex[static_cast<std::size_t>(value & 15)];
  }
  return text;
}

std::string HtmlPageStart(std::string_view title, std::string_view lineEnd) {
  std::string page;
  const auto line = [&](std::string_view text) { (page += text) += lineEnd; };
  const std::string escapedTitle = EscapedTitle(title);
  const std::string screenText = CssColour(kPalette[kScreenColour & 0x0F]);
  const std::string screen = CssColour(kPalette[kScreenColour >> 4]);
  line("<!DOCTYPE html>");
  // No lang: the language is the file's, which the page cannot know.
  line("<html>");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line("<meta name=\"color-scheme\" content=\"dark\">");
  line("<title>" + escapedTitle + "</title>");
  line("<style>");
  line(":root { color-scheme: dark; }");
  // The rows of the text are a whole number of pixels apart and a little closer than the font's
  // glyphs of block and box drawing are tall, so that those join from row to row without a seam.
  line("body {");
  line("  margin: 0; padding: 16px; background: #303030; color: " + screenText + ";");
  line("  font: 16px/18px \"DejaVu Sans Mono\", Consolas, \"Liberation Mono\", monospace;");
  line("}");
  line("h1 { margin: 0 0 8px; font: inherit; font-weight: bold; }");
  // A text screen, black, in the screen's own light grey: 80 columns, or as wide as the
  // longest line, which is never cut.
  line("pre {");
  line("  box-sizing: content-box; width: max-content; min-width: 80ch; margin: 0;");
  line("  padding: 8px 1ch; font: inherit; color: " + screenText + "; background: " + screen + ";");
  line("}");
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    char digits[kMostDecimalDigits];
    const std::string number(digits, PutDecimal(digits, i));
    const std::string colour = CssColour(kPalette[i]);
    line(".f" + number + " { color: " + colour + "; } .b" + number + " { background: " + colour +
         "; }");
  }
  line(".bo { font-weight: bold; }");
  line(".u { text-decoration: underline; }");
  line(".d { color: " + CssColour(kDimColour) + "; }");
  line("</style>");
  line("</head>");
  line("<body>");
  line("<h1>" + escapedTitle + "</h1>");
  // A line end right behind <pre> is not part of its text.
  line("<pre>");
  return page;
}

std::string HtmlPageEnd(std::string_view lineEnd) {
  std::string page;
  const auto line = [&](std::string_view text) { (page += text) += lineEnd; };
  line("</pre>");
  line("</body>");
  line("</html>");
  return page;
}

}  // namespace tavo
