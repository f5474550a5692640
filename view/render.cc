#include "view/render.h"

#include <cstring>

#include "format/display_codes.h"
#include "format/visible_width.h"
#include "textutil/chars.h"

namespace tavo {

namespace {

// The attributes that the display codes read so far ask for.
struct Attributes {
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  int colour = -1;  // the value of the last '^A', or -1 for the screen's own colours
  bool operator==(const Attributes&) const = default;
};

// The screen's own colours, as an attribute byte: light grey on black.
constexpr int kScreenColour = 0x07;

// The 16 colours of a PC text screen, in its order: black, blue, green, cyan, red, magenta,
// brown, light grey, then the bright forms of the eight.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// The dimmed text of a directive line on the page: dark grey.
constexpr std::string_view kDimColour = kPalette[8];

// SGR numbers its eight colours black, red, green, yellow, blue, magenta, cyan, white: the PC's
// order with its bits 0 and 2 swapped. The bright ones have parameters of their own.
constexpr int SgrColour(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr std::string_view kSgrReset = "\x1b[0m";
constexpr std::string_view kSgrDim = "\x1b[2m";

void Put(char*& out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  out += text.size();
}

void PutNumber(char*& out, int number) { out = PutDecimal(out, static_cast<std::uint64_t>(number)); }

// The SGR sequence that sets `wanted` from the terminal's own attributes.
void PutSgr(char*& out, const Attributes& wanted) {
  Put(out, "\x1b[0");
  if (wanted.bold) Put(out, ";1");
  if (wanted.underline) Put(out, ";4");
  if (wanted.reverse) Put(out, ";7");
  if (wanted.colour >= 0) {
    const int foreground = wanted.colour & 0x0F;
    const int background = wanted.colour >> 4;
    *out++ = ';';
    PutNumber(out,
              (foreground < 8 ? kSgrForeground : kSgrBrightForeground) + SgrColour(foreground & 7));
    *out++ = ';';
    PutNumber(out,
              (background < 8 ? kSgrBackground : kSgrBrightBackground) + SgrColour(background & 7));
  }
  *out++ = 'm';
}

// The classes of a span with `wanted`, in front of their closing quote; nothing when the text
// looks as the screen's own.
void PutClasses(char*& out, const Attributes& wanted) {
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
void Switch(const Attributes& wanted, LineState& state, char*& out) {
  if (wanted == state.shown) return;
  state.shown = wanted;
  if constexpr (kFormat == ViewFormat::kTerminal) {
    PutSgr(out, wanted);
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

// The characters of `text` as they stand, a tab moving to the next tab stop.
void PutText(const LineRenderer& renderer, std::string_view text, LineState& state, char*& out) {
  for (const char c : text) {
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

// An ordinary line: plain text and display codes, walked pair by pair.
template <ViewFormat kFormat>
char* RenderCodes(const LineRenderer& renderer, std::string_view line, char* out) {
  LineState state;
  Attributes wanted;
  std::size_t position = 0;
  for (;;) {
    const std::size_t at = FindCaretPair(line, position);
    const std::string_view text = line.substr(position, at - position);
    if (!text.empty()) {
      Switch<kFormat>(wanted, state, out);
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
        Switch<kFormat>(wanted, state, out);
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
          Switch<kFormat>(wanted, state, out);
          PutGlyph(renderer.glyphs[value], state, out);
        }
        continue;
      }
      case DisplayCode::kNone:
        break;
    }
    // No display code: the caret and the character behind it show.
    Switch<kFormat>(wanted, state, out);
    PutText(renderer, line.substr(at, kPairLength), state, out);
  }
  SwitchOff<kFormat>(state, out);
  return out;
}

// A directive line: every character as it stands, dimmed.
char* RenderDirective(const LineRenderer& renderer, std::string_view line, char* out) {
  LineState state;
  const ViewFormat format = renderer.settings.format;
  if (format == ViewFormat::kTerminal) Put(out, kSgrDim);
  if (format == ViewFormat::kHtml) Put(out, "<span class=\"d\">");
  PutText(renderer, line, state, out);
  if (format == ViewFormat::kTerminal) Put(out, kSgrReset);
  if (format == ViewFormat::kHtml) Put(out, "</span>");
  return out;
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
// valid UTF-8 sequence gives U+FFFD and moves on by one.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  const int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                    : lead >= 0xE0 && lead <= 0xEF ? 2
                    : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                   : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
    ++i;
    return kReplacement;
  }
  char32_t c = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and codes beyond U+10FFFF are no valid characters.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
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
  }
  return renderer;
}

std::size_t RenderLine(const LineRenderer& renderer, std::string_view text, char* out) {
  char* end = out;
  if (IsDirectiveLine(text)) {
    if (renderer.settings.textOnly) return 0;
    end = RenderDirective(renderer, text, out);
  } else {
    switch (renderer.settings.format) {
      case ViewFormat::kPlain:
        end = RenderCodes<ViewFormat::kPlain>(renderer, text, out);
        break;
      case ViewFormat::kTerminal:
        end = RenderCodes<ViewFormat::kTerminal>(renderer, text, out);
        break;
      case ViewFormat::kHtml:
        end = RenderCodes<ViewFormat::kHtml>(renderer, text, out);
        break;
    }
  }
  Put(end, renderer.settings.lineEnd);
  return static_cast<std::size_t>(end - out);
}

std::string HtmlPageStart(std::string_view title, std::string_view lineEnd) {
  std::string page;
  const auto line = [&](std::string_view text) { (page += text) += lineEnd; };
  line("<!DOCTYPE html>");
  // No lang: the language is the file's, which the page cannot know.
  line("<html>");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line("<title>" + EscapedTitle(title) + "</title>");
  line("<style>");
  line("body { margin: 0; padding: 16px; background: #303030; }");
  // An 80-column text screen, black, in the screen's own light grey; longer lines scroll. The
  // font's own line height lets box-drawing characters join from line to line.
  line("pre {");
  line("  box-sizing: content-box; width: 80ch; margin: 0; padding: 8px 1ch; overflow-x: auto;");
  line("  color: " + std::string(kPalette[kScreenColour & 0x0F]) +
       "; background: " + std::string(kPalette[kScreenColour >> 4]) + ";");
  line("  font: 16px/normal \"DejaVu Sans Mono\", Consolas, \"Liberation Mono\", monospace;");
  line("}");
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    char digits[kMostDecimalDigits];
    const std::string number(digits, PutDecimal(digits, i));
    line(".f" + number + " { color: " + std::string(kPalette[i]) + "; } .b" + number +
         " { background: " + std::string(kPalette[i]) + "; }");
  }
  line(".bo { font-weight: bold; }");
  line(".u { text-decoration: underline; }");
  line(".d { color: " + std::string(kDimColour) + "; }");
  line("</style>");
  line("</head>");
  line("<body>");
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
