// Fuzz target for the viewer's rendering: any bytes, as lines, through RenderLine in each of its
// three formats, and the lines without a CR, held as tavo writes them, through RenderHeldLines.
//
// Input layout: the first byte chooses the settings (bit 0: code page 850; bit 1: directive
// lines left out; bit 2: 24-bit colours); the bytes behind it are cut into lines at every LF and
// after 255 bytes, so that every other byte, CR, Ctrl-Z and ESC included, reaches the renderer.
//
// Checked for every line: the output is valid UTF-8 with one line end, at its end, and fits the
// room RenderLine promises; it holds no control character but that line end and, in the
// terminal format, the SGR sequences the renderer makes, their colours 16-colour parameters or,
// with 24-bit colours, the palette's RGB; the HTML holds no markup but its spans, balanced, and
// no '&' but its four escapes; the terminal text without its sequences and the HTML text
// without its spans and escapes are the plain text; a directive line opens with its word
// dimmed; and on a line that has no tab and no '^A' or '^C' behind a directive's word, the plain
// text has one column for every character of that word and every stored character behind it
// that HiddenWidth does not count as hidden. The held lines, each ended by CR LF, rendered a
// room of two longest lines at a time, come out as RenderLine writes each, taken whole; the
// renderer stops only where the room would not take another longest line or in front of a line
// that ends in a space, and writes nothing beyond the room.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/visible_width.h"
#include "textutil/short_string.h"
#include "view/render.h"

namespace {

constexpr char kLineEnd = '\n';
constexpr char kEscape = '\x1b';

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_view: %s: ", what);
  for (const char c : detail) std::fprintf(stderr, "%02x ", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

// The characters of `text`, which must be valid UTF-8 and hold no C0 or C1 control character
// but ESC and LF, which the caller checks.
std::u32string DecodeStrict(std::string_view text) {
  std::u32string characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      Fail("invalid UTF-8 lead byte", text);
    }
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) {
      Fail("UTF-8 sequence cut off", text);
    }
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) Fail("invalid UTF-8 continuation", text);
      c = c << 6 | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      Fail("overlong or invalid UTF-8", text);
    }
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (control && c != static_cast<char32_t>(kEscape) && c != static_cast<char32_t>(kLineEnd)) {
      Fail("control character in the output", text);
    }
    characters += c;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return characters;
}

std::string Render(const tavo::LineRenderer& renderer, const tavo::ShortString& line) {
  static std::vector<char> out(tavo::kLongestRenderedLine);
  const std::size_t size = tavo::RenderLine(renderer, tavo::View(line), out.data());
  if (size + tavo::kLongestGlyph > out.size()) Fail("output beyond the room promised");
  return std::string(out.data(), size);
}

// The text of a line's output in front of its line end; fails unless that line end is there
// and is the only one.
std::string_view Body(std::string_view output) {
  if (output.empty() || output.back() != kLineEnd) Fail("no line end", output);
  output.remove_suffix(1);
  if (output.find(kLineEnd) != std::string_view::npos) Fail("a line end inside the line", output);
  return output;
}

// Whether the three values at `at` of `numbers` are a colour of the palette.
bool IsPaletteColour(const std::vector<int>& numbers, std::size_t at) {
  if (at + 3 > numbers.size()) return false;
  for (const tavo::Rgb& rgb : tavo::kPalette) {
    if (numbers[at] == rgb.red && numbers[at + 1] == rgb.green && numbers[at + 2] == rgb.blue) {
      return true;
    }
  }
  return false;
}

// The parameters of one SGR sequence as the renderer makes it: 0, then attributes, then
// colours, 16-colour ones or, with `trueColour`, 38;2;R;G;B and 48;2;R;G;B from the palette.
void CheckSgrParameters(const std::vector<int>& numbers, bool trueColour, std::string_view text) {
  if (numbers.empty() || numbers[0] != 0) Fail("SGR sequence that does not start from 0", text);
  for (std::size_t k = 1; k < numbers.size(); ++k) {
    const int n = numbers[k];
    if (n == 1 || n == 2 || n == 4 || n == 7) continue;
    if (!trueColour && ((n >= 30 && n <= 37) || (n >= 40 && n <= 47) || (n >= 90 && n <= 97) ||
                        (n >= 100 && n <= 107))) {
      continue;
    }
    if (trueColour && (n == 38 || n == 48) && k + 1 < numbers.size() && numbers[k + 1] == 2 &&
        IsPaletteColour(numbers, k + 2)) {
      k += 4;
      continue;
    }
    Fail("SGR parameter the renderer does not make", text);
  }
}

// The terminal text without its SGR sequences, each of which must be one the renderer makes:
// ESC [ 0 followed by ;number parts and m.
std::string WithoutSgr(std::string_view text, bool trueColour) {
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != kEscape) {
      plain += text[i++];
      continue;
    }
    if (text.substr(i, 3) != "\x1b[0") Fail("escape that is no SGR sequence", text);
    std::vector<int> numbers{0};
    std::size_t k = i + 3;
    while (k < text.size() && text[k] == ';') {
      const std::size_t digits = k + 1;
      int number = 0;
      for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        number = number * 10 + (text[k] - '0');
      }
      if (k == digits || k - digits > 3) Fail("bad SGR parameter", text);
      numbers.push_back(number);
    }
    if (k >= text.size() || text[k] != 'm') Fail("SGR sequence not ended by m", text);
    CheckSgrParameters(numbers, trueColour, text);
    i = k + 1;
  }
  return plain;
}

// The HTML text without its spans and with its escapes undone.
std::string WithoutMarkup(std::string_view text) {
  std::string plain;
  int open = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '<') {
      if (text.substr(i, 7) == "</span>") {
        if (--open < 0) Fail("span closed that is not open", text);
        i += 7;
        continue;
      }
      if (text.substr(i, 13) != "<span class=\"") Fail("markup that is no span", text);
      const std::size_t end = text.find("\">", i + 13);
      if (end == std::string_view::npos) Fail("span not closed", text);
      for (const char k : text.substr(i + 13, end - i - 13)) {
        if (!(k == ' ' || (k >= 'a' && k <= 'z') || (k >= '0' && k <= '9'))) {
          Fail("bad class", text);
        }
      }
      if (++open > 1) Fail("span inside a span", text);
      i = end + 2;
      continue;
    }
    if (c == '>' || c == '"') Fail("markup character unescaped", text);
    if (c == '&') {
      bool known = false;
      for (const auto& [escape, character] : {std::pair<std::string_view, char>{"&lt;", '<'},
                                              {"&gt;", '>'},
                                              {"&amp;", '&'},
                                              {"&quot;", '"'}}) {
        if (text.substr(i, escape.size()) == escape) {
          plain += character;
          i += escape.size();
          known = true;
          break;
        }
      }
      if (!known) Fail("& that is no escape", text);
      continue;
    }
    plain += c;
    ++i;
  }
  if (open != 0) Fail("span left open", text);
  return plain;
}

bool HasValuedCode(std::string_view line) {
  for (const char* code : {"^A", "^a", "^C", "^c"}) {
    if (line.find(code) != std::string_view::npos) return true;
  }
  return false;
}

// The renderers of one choice of settings: terminal, plain and HTML.
using Renderers = std::array<tavo::LineRenderer, 3>;

void CheckLine(const Renderers& renderers, const tavo::ShortString& line) {
  const std::string terminal = Render(renderers[0], line);
  const std::string plain = Render(renderers[1], line);
  const std::string html = Render(renderers[2], line);
  const bool leftOut = renderers[0].settings.textOnly && tavo::IsDirectiveLine(tavo::View(line));
  if (leftOut) {
    if (!terminal.empty() || !plain.empty() || !html.empty()) Fail("directive not left out");
    return;
  }
  const std::string_view terminalBody = Body(terminal);
  const std::string_view plainBody = Body(plain);
  const std::string_view htmlBody = Body(html);
  (void)DecodeStrict(terminalBody);
  const std::u32string shown = DecodeStrict(plainBody);
  (void)DecodeStrict(htmlBody);
  if (shown.find(static_cast<char32_t>(kEscape)) != std::u32string::npos ||
      htmlBody.find(kEscape) != std::string_view::npos) {
    Fail("escape outside the terminal format", plainBody);
  }
  const bool trueColour = renderers[0].settings.trueColour;
  if (WithoutSgr(terminalBody, trueColour) != plainBody) {
    Fail("terminal text is not the plain text", terminal);
  }
  if (WithoutMarkup(htmlBody) != plainBody) Fail("HTML text is not the plain text", html);
  const std::string_view stored = tavo::View(line);
  const bool directive = tavo::IsDirectiveLine(stored);
  if (directive &&
      (!terminalBody.starts_with("\x1b[0;2m") || !htmlBody.starts_with("<span class=\"d\">"))) {
    Fail("directive's word not dimmed", stored);
  }
  // A directive's word shows as it stands, one column a character.
  const std::size_t word = directive ? tavo::DirectiveWordEnd(stored) : 0;
  const std::string_view rest = stored.substr(word);
  if (rest.find('\t') == std::string_view::npos && !HasValuedCode(rest)) {
    const auto columns =
        static_cast<int>(word) + static_cast<int>(rest.size()) - tavo::HiddenWidth(rest);
    if (static_cast<int>(shown.size()) != columns) {
      Fail("columns and hidden width disagree", stored);
    }
  }
}

// `lines` held as tavo writes them, through RenderHeldLines into a room of two longest lines at a
// time, checked against RenderLine of each line as the reader of the text is handed it, without
// the spaces at its end.
void CheckHeld(const tavo::LineRenderer& renderer, const std::vector<tavo::ShortString>& lines) {
  std::string held;
  for (const tavo::ShortString& line : lines) (held += tavo::View(line)) += "\r\n";
  constexpr std::size_t kRoom = 2 * tavo::kLongestRenderedLine;
  static std::vector<char> out(kRoom);
  std::string_view rest = held;
  for (std::size_t next = 0; next < lines.size();) {
    const tavo::HeldRendering done = tavo::RenderHeldLines(renderer, rest, out.data(), kRoom);
    if (done.taken == 0) Fail("held lines not taken with room for a line", rest);
    std::string expected;
    std::size_t taken = 0;
    for (; taken < done.taken && next < lines.size(); ++next) {
      tavo::ShortString trimmed;
      tavo::TrimRight(lines[next], trimmed);
      expected += Render(renderer, trimmed);
      taken += lines[next].length + 2;
    }
    if (taken != done.taken) Fail("held text taken in part of a line", rest);
    if (std::string_view(out.data(), done.written) != expected) {
      Fail("held lines not rendered as each line", rest);
    }
    rest.remove_prefix(done.taken);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const auto kRenderers = [] {
    std::vector<Renderers> renderers(8);
    for (int choice = 0; choice < 8; ++choice) {
      const tavo::ViewFormat formats[] = {tavo::ViewFormat::kTerminal, tavo::ViewFormat::kPlain,
                                          tavo::ViewFormat::kHtml};
      for (int f = 0; f < 3; ++f) {
        tavo::ViewSettings settings;
        settings.format = formats[f];
        settings.codePage = (choice & 1) != 0 ? tavo::CodePage::k850 : tavo::CodePage::k437;
        settings.textOnly = (choice & 2) != 0;
        settings.trueColour = (choice & 4) != 0;
        settings.lineEnd = "\n";
        renderers[choice][f] = tavo::MakeLineRenderer(settings);
      }
    }
    return renderers;
  }();
  const Renderers& chosen = kRenderers[data[0] & 7];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<tavo::ShortString> held;
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = std::min(bytes.find(kLineEnd, start), bytes.size());
    end = std::min(end, start + tavo::kMaxShortLength);
    const tavo::ShortString line = tavo::MakeShort(bytes.substr(start, end - start));
    CheckLine(chosen, line);
    // Held lines hold no CR.
    if (tavo::View(line).find('\r') == std::string_view::npos) held.push_back(line);
    start = end < bytes.size() && bytes[end] == kLineEnd ? end + 1 : end;
    if (end == bytes.size()) break;
  }
  for (const tavo::LineRenderer& renderer : chosen) CheckHeld(renderer, held);
  return 0;
}
