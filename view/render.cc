#include "view/render.h"

#include <bit>
#include <cstring>
#include <utility>

#include "format/display_codes.h"
#include "format/visible_width.h"
#include "textutil/chars.h"
#include "textutil/simd.h"
#include "textutil/utf8.h"

namespace tavo {

namespace {

// The attributes that the display codes read so far ask for, in one value that compares at once
// and picks the pieces of a switch: the colour's attribute byte in the low bits, and a bit for
// each of the rest.
using Attributes = std::uint16_t;
constexpr Attributes kColourBits = 0xFF;
constexpr unsigned kFlagShift =
    8;  // bold, dim, underline and reverse as the index of sgrAttributes
constexpr Attributes kBold = 1 << kFlagShift;
constexpr Attributes kDim =
    2 << kFlagShift;  // a directive's word, which carries no other attribute
constexpr Attributes kUnderline = 4 << kFlagShift;
constexpr Attributes kReverse = 8 << kFlagShift;
constexpr Attributes kColoured = 16 << kFlagShift;  // a '^A' has set the colour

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

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kSpanStart = "<span class=\"";
constexpr std::string_view kSpanStartEnd = "\">";
constexpr std::string_view kDimSpan = "<span class=\"d\">";

void Put(char*& out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  out += text.size();
}

template <std::size_t kSize>
void PutPiece(const Piece<kSize>& piece, char*& out) {
  std::memcpy(out, piece.bytes.data(), kSize);
  out += piece.length;
}

// The pieces are made with the general writes below, once for a run.
template <std::size_t kSize>
class PieceWriter {
 public:
  explicit PieceWriter(Piece<kSize>& piece) : piece_(piece) {}
  ~PieceWriter() { piece_.length = static_cast<std::uint8_t>(out_ - piece_.bytes.data()); }
  PieceWriter& operator<<(std::string_view text) {
    Put(out_, text);
    return *this;
  }
  PieceWriter& operator<<(int number) {
    out_ = PutDecimal(out_, static_cast<std::uint64_t>(number));
    return *this;
  }

 private:
  Piece<kSize>& piece_;
  char* out_ = piece_.bytes.data();
};

// ";PARAMETER": a colour of the palette for the 16 colours of SGR, or ";PARAMETER;2;R;G;B" as a
// 24-bit colour, for a foreground or a background.
void MakeSgrColour(Piece<24>& piece, int pc, bool background, bool trueColour) {
  PieceWriter writer(piece);
  if (trueColour) {
    const Rgb rgb = kPalette[static_cast<std::size_t>(pc)];
    writer << ";" << (background ? kSgrDirectBackground : kSgrDirectForeground) << ";2";
    for (const int value : {int{rgb.red}, int{rgb.green}, int{rgb.blue}}) writer << ";" << value;
    return;
  }
  const int base = background ? (pc < 8 ? kSgrBackground : kSgrBrightBackground)
                              : (pc < 8 ? kSgrForeground : kSgrBrightForeground);
  writer << ";" << base + SgrColour(pc & 7);
}

// The SGR sequence that sets `wanted` from the terminal's own attributes: "ESC [ 0", each
// attribute, the colours, 'm', in pieces made once for the run (0.96x the instructions of a
// --format run on the bench corpus, 0.90x with SGR, against writing each sequence part by part).
void MakeSgrPieces(LineRenderer& renderer) {
  for (unsigned flags = 0; flags < renderer.sgrAttributes.size(); ++flags) {
    PieceWriter writer(renderer.sgrAttributes[flags]);
    writer << "\x1b[0";
    if ((flags << kFlagShift & kBold) != 0) writer << ";1";
    if ((flags << kFlagShift & kDim) != 0) writer << ";2";
    if ((flags << kFlagShift & kUnderline) != 0) writer << ";4";
    if ((flags << kFlagShift & kReverse) != 0) writer << ";7";
  }
  for (unsigned flags = 0; flags < renderer.sgrSwitches.size(); ++flags) {
    const Piece<16>& attributes = renderer.sgrAttributes[flags];
    std::memcpy(renderer.sgrSwitches[flags].data(), attributes.bytes.data(), attributes.length);
    renderer.sgrSwitches[flags][attributes.length] = 'm';
    renderer.sgrSwitchLengths[flags] = static_cast<std::uint8_t>(attributes.length + 1);
  }
  for (int pc = 0; pc < 16; ++pc) {
    MakeSgrColour(renderer.sgrForegrounds[pc], pc, false, renderer.settings.trueColour);
    MakeSgrColour(renderer.sgrBackgrounds[pc], pc, true, renderer.settings.trueColour);
  }
  for (std::size_t colour = 0; colour < renderer.sgrColours.size(); ++colour) {
    char* out = renderer.sgrColours[colour].data();
    PutPiece(renderer.sgrForegrounds[colour & 0x0F], out);
    PutPiece(renderer.sgrBackgrounds[colour >> 4], out);
    *out++ = 'm';
    renderer.sgrColourLengths[colour] =
        static_cast<std::uint8_t>(out - renderer.sgrColours[colour].data());
  }
}

// The classes of a span: the colour's, where it is not the screen's own, then bold and
// underline, apart by a space.
void MakeHtmlPieces(LineRenderer& renderer) {
  for (int colour = 0; colour < 256; ++colour) {
    PieceWriter writer(renderer.htmlColours[colour]);
    const int foreground = colour & 0x0F;
    const int background = colour >> 4;
    const bool ownForeground = foreground == (kScreenColour & 0x0F);
    if (!ownForeground) writer << "f" << foreground;
    if (background != kScreenColour >> 4) writer << (ownForeground ? "b" : " b") << background;
  }
  for (unsigned styles = 0; styles < renderer.htmlStyles.size(); ++styles) {
    PieceWriter writer(renderer.htmlStyles[styles]);
    bool separate = (styles & 4) != 0;
    for (const auto& [bit, name] : {std::pair{1u, "bo"}, std::pair{2u, "u"}}) {
      if ((styles & bit) == 0) continue;
      writer << (separate ? " " : "") << name;
      separate = true;
    }
  }
}

// What the line has shown so far: the attributes in force for its last character, and its
// column, for tabs.
struct LineState {
  Attributes shown = 0;
  bool spanOpen = false;
  int column = 0;
};

// Makes `wanted` the attributes of the characters to come. Inline: it comes before every run of
// text, and mostly finds nothing to change.
template <ViewFormat kFormat>
[[gnu::always_inline]] inline void Switch(const LineRenderer& renderer, Attributes wanted,
                                          LineState& state, char*& out) {
  if (wanted == state.shown) return;
  state.shown = wanted;
  if constexpr (kFormat == ViewFormat::kTerminal) {
    if ((wanted & kColoured) == 0) {
      // No colour, no colour bits: the flags alone, below 16. One move and the length (0.996x
      // the instructions of a --format run with SGR on the bench corpus against the pieces).
      const std::size_t flags = wanted >> kFlagShift;
      std::memcpy(out, renderer.sgrSwitches[flags].data(), renderer.sgrSwitches[flags].size());
      out += renderer.sgrSwitchLengths[flags];
      return;
    }
    // The colours in one move too (0.998x again against a piece for each).
    PutPiece(renderer.sgrAttributes[wanted >> kFlagShift & 0x0F], out);
    const std::size_t colour = wanted & kColourBits;
    std::memcpy(out, renderer.sgrColours[colour].data(), renderer.sgrColours[colour].size());
    out += renderer.sgrColourLengths[colour];
  } else if constexpr (kFormat == ViewFormat::kHtml) {
    if (state.spanOpen) Put(out, kSpanEnd);
    if ((wanted & kDim) != 0) {
      Put(out, kDimSpan);
      state.spanOpen = true;
      return;
    }
    int colour = (wanted & kColoured) != 0 ? wanted & kColourBits : kScreenColour;
    if ((wanted & kReverse) != 0) colour = ((colour & 0x0F) << 4) | (colour >> 4);
    const Piece<8>& colours = renderer.htmlColours[static_cast<std::size_t>(colour)];
    const Piece<8>& styles =
        renderer.htmlStyles[((wanted & kBold) != 0 ? 1 : 0) | ((wanted & kUnderline) != 0 ? 2 : 0) |
                            (colours.length != 0 ? 4 : 0)];
    // Text that looks as the screen's own is in no span.
    state.spanOpen = colours.length + styles.length != 0;
    if (state.spanOpen) {
      Put(out, kSpanStart);
      PutPiece(colours, out);
      PutPiece(styles, out);
      Put(out, kSpanStartEnd);
    }
  }
}

// Back to the line's first attributes, at its end.
template <ViewFormat kFormat>
void SwitchOff(LineState& state, char*& out) {
  if constexpr (kFormat == ViewFormat::kTerminal) {
    if (state.shown != 0) Put(out, kSgrReset);
  } else if constexpr (kFormat == ViewFormat::kHtml) {
    if (state.spanOpen) Put(out, kSpanEnd);
  }
}

void PutGlyph(const Glyph& glyph, LineState& state, char*& out) {
  PutPiece(glyph, out);
  ++state.column;
}

#if TAVO_SSE2
// A bit for each of the 16 `bytes` that LineRenderer::copied leaves out: any but printable ASCII,
// the caret, and on a page the four characters it escapes. Printable ASCII, 0x20 to 0x7E, comes
// to 0 to 0x5E behind the subtraction, and the saturating addition then sets the top bit, the
// one that the mask is made of, of every byte but those.
template <ViewFormat kFormat>
unsigned NotCopiedMask(__m128i bytes) {
  constexpr char kFirstPrintable = 0x20;
  constexpr char kToTopBit = 0x21;  // 0x5E comes to 0x7F, 0x5F to 0x80
  __m128i other =
      _mm_adds_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(kFirstPrintable)), _mm_set1_epi8(kToTopBit));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kCaret))));
  if constexpr (kFormat == ViewFormat::kHtml) {
    for (const char c : {'<', '>', '&', '"'}) {
      other = _mm_or_si128(other, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    }
  }
  return static_cast<unsigned>(_mm_movemask_epi8(other));
}
#endif

// Copies the characters from `at` on that LineRenderer::copied takes as they stand, up to `end`
// at most, to `out`, and gives how many; `first`, at or before `at`, is the first character that
// may be read. Sixteen at a time, each piece found and copied at once: against a byte at a time,
// 0.77x the instructions of a whole --format run on the bench corpus, 0.66x with SGR.
// How the runs of a part may be read: up to its end and no further (kEnd); in whole pieces
// from anywhere before the end, the run ending there all the same (kPastEnd); or up to a
// character that ends every run before the end and a piece behind it (kStop), no piece measured
// against the end then.
enum class RunEnd : std::uint8_t { kEnd, kPastEnd, kStop };

template <ViewFormat kFormat, RunEnd kRunEnd = RunEnd::kEnd>
[[gnu::always_inline]] inline std::size_t CopyRun(const LineRenderer& renderer, const char* first,
                                                  const char* const at, const char* const end,
                                                  char* out) {
  const char* from = at;
#if TAVO_SSE2
  constexpr auto kPiece = static_cast<std::ptrdiff_t>(kVectorBytes);
  if constexpr (kRunEnd != RunEnd::kEnd) {
    for (std::ptrdiff_t i = 0;; i += kPiece) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
      unsigned other = NotCopiedMask<kFormat>(bytes);
      if constexpr (kRunEnd == RunEnd::kPastEnd) {
        if (const std::ptrdiff_t left = end - at - i; left < kPiece) other |= 1u << left;
      }
      if (other != 0) return static_cast<std::size_t>(i) + std::countr_zero(other);
    }
  }
  if (end - first >= kPiece) {
    // Each piece is stored whole, the output moving on over what shows as it stands: the room
    // of a line leaves the slack, as each of these characters has room for a switch and a glyph.
    std::ptrdiff_t i = 0;
    for (const std::ptrdiff_t lastPiece = end - kPiece - at; i <= lastPiece; i += kPiece) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
      if (const unsigned other = NotCopiedMask<kFormat>(bytes); other != 0) {
        return static_cast<std::size_t>(i) + std::countr_zero(other);
      }
    }
    from += i;
    out += i;
    if (from == end) return static_cast<std::size_t>(from - at);
    // The last few from the sixteen that end the part, the ones before `from` shifted out, the
    // end itself marked. Behind a run of sixteen or more those sixteen are copied in one move
    // over the copy of their first ones.
    const auto left = static_cast<unsigned>(end - from);
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - kPiece));
    const unsigned other = NotCopiedMask<kFormat>(last) >> (kPiece - left) | 1u << left;
    const auto count = static_cast<std::size_t>(std::countr_zero(other));
    if (from - at >= kPiece) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out - (kPiece - left)), last);
    } else {
      CopyText(reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(from),
               count);
    }
    return static_cast<std::size_t>(from - at) + count;
  }
#else
  (void)first;
#endif
  while (from != end && renderer.copied[static_cast<unsigned char>(*from)]) ++from;
  const auto count = static_cast<std::size_t>(from - at);
  CopyText(reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(at),
           count);
  return count;
}

// Where the rendering of a part ended: in the text and in the output.
struct Rendered {
  const char* at;
  char* out;
};

// Characters [from, to) of `line` from the attributes `wanted` on, the display codes among them
// read (kReadCodes) or shown as they stand, up to the first CR with kToCarriageReturn; a tab
// moves to the next tab stop. The runs of characters that show as their own byte, most of any
// text, are copied in whole pieces; a caret pair is taken as FindCaretPair's walk takes it: the
// caret in front of the line's last character or of any character that is no code letter shows
// as it stands, and the walk goes on behind the pair or behind the caret. Inline, as each of its
// callers takes its own form of it.
template <ViewFormat kFormat, bool kReadCodes, bool kToCarriageReturn = false,
          RunEnd kRunEnd = RunEnd::kEnd>
[[gnu::always_inline]] inline Rendered RenderPart(const LineRenderer& renderer,
                                                  std::string_view line, std::size_t from,
                                                  std::size_t to, Attributes wanted,
                                                  LineState& state, char* out) {
  const char* const first = line.data();
  const char* const end = first + to;
  const char* at = first + from;
  // With RunEnd::kStop the CR ends the walk before the end: neither the end nor the character
  // behind a caret is looked for.
  constexpr bool kToStop = kRunEnd == RunEnd::kStop;
  while (kToStop || at != end) {
    auto c = static_cast<unsigned char>(*at);
    if (renderer.copied[c]) {
      Switch<kFormat>(renderer, wanted, state, out);
      const std::size_t copied = CopyRun<kFormat, kRunEnd>(renderer, first, at, end, out);
      at += copied;
      out += copied;
      state.column += static_cast<int>(copied);
      if (!kToStop && at == end) break;
      c = static_cast<unsigned char>(*at);  // one that the run stopped at
    }
    if (kReadCodes && c == kCaret && (kToStop || at + 1 != end)) {
      const auto index = static_cast<std::size_t>(at - first);
      const DisplayCode code = CodeOfPair(at[1]);
      switch (code) {
        case DisplayCode::kBold:
          wanted ^= kBold;
          at += kPairLength;
          continue;
        case DisplayCode::kUnderline:
          wanted ^= kUnderline;
          at += kPairLength;
          continue;
        case DisplayCode::kReverse:
          wanted ^= kReverse;
          at += kPairLength;
          continue;
        case DisplayCode::kNormal:
          wanted = 0;
          at += kPairLength;
          continue;
        case DisplayCode::kCaret:
          Switch<kFormat>(renderer, wanted, state, out);
          PutGlyph(renderer.glyphs[kCaret], state, out);
          at += kPairLength;
          continue;
        case DisplayCode::kColour:
        case DisplayCode::kCharacter: {
          const int value = CodeValue(line, index);
          if (value < 0) break;  // without two hex digits: shown as it stands
          at += kValuedCodeLength;
          if (code == DisplayCode::kColour) {
            wanted = static_cast<Attributes>((wanted & ~kColourBits) | kColoured | value);
          } else {
            Switch<kFormat>(renderer, wanted, state, out);
            PutGlyph(renderer.glyphs[static_cast<std::size_t>(value)], state, out);
          }
          continue;
        }
        case DisplayCode::kNone:
          break;
      }
    }
    if (kToCarriageReturn && c == kCarriageReturn) return {at, out};
    // A character shown by its glyph or a tab; a caret that is no display code shows, and the
    // character behind it, which is no caret, is taken as any other.
    Switch<kFormat>(renderer, wanted, state, out);
    ++at;
    if (c == '\t') {
      const int spaces = kTabWidth - state.column % kTabWidth;
      std::memset(out, kSpace, kTabWidth);
      out += spaces;
      state.column += spaces;
      continue;
    }
    PutGlyph(renderer.glyphs[c], state, out);
  }
  return {at, out};
}

// The leading spaces of `line`: mostly none, and a formatted line's margin, found sixteen at a
// time (0.99x the instructions of a --format run against a byte at a time). With kPieceReadable
// the caller knows that sixteen characters may be read from the line's start, and the line's
// first character is among them (0.996x again on held lines, most of which have a margin).
template <bool kPieceReadable = false>
std::size_t IndentOf(std::string_view line) {
  if (!kPieceReadable && (line.empty() || line[0] != kSpace)) return 0;
  std::size_t indent = 0;
#if TAVO_SSE2
  constexpr std::size_t kPiece = kVectorBytes;
  if (kPieceReadable || line.size() >= kPiece) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data()));
    const auto spaces = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kSpace)))));
    // The bits above the sixteen stop the count at 16.
    indent = static_cast<std::size_t>(std::countr_zero(~spaces));
    if (indent < kPiece) return indent;
  }
#endif
  while (indent < line.size() && line[indent] == kSpace) ++indent;
  return indent;
}

// The end of a directive line's dimmed word, as DirectiveWordEnd gives it (render.h). With
// kPieceReadable sixteen characters may be read from any before the line's end, and the word's
// end is looked for sixteen at a time (0.999x the instructions of a --format run with SGR on
// the bench corpus against a character at a time).
template <bool kPieceReadable = false>
[[gnu::always_inline]] inline std::size_t WordEnd(std::string_view directiveLine) {
  // Loops of their own, over the few characters of a directive's blanks and word: find_first_of
  // searches the three ends for every character, a library call each (0.994x the instructions
  // of a --format run with SGR on the bench corpus), and find calls one for the mark.
  std::size_t mark = 0;
  while (mark < directiveLine.size() && directiveLine[mark] != kDirectiveMark) ++mark;
  if (mark == directiveLine.size()) return 0;
  std::size_t end = mark;
#if TAVO_SSE2
  if constexpr (kPieceReadable) {
    constexpr std::size_t kPiece = kVectorBytes;
    for (;; end += kPiece) {
      if (end >= directiveLine.size()) return directiveLine.size();
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&directiveLine[end]));
      __m128i ends = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':'));
      for (const char c : {'\t', static_cast<char>(kSpace)}) {
        ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
      }
      if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(ends)); found != 0) {
        end += static_cast<std::size_t>(std::countr_zero(found));
        break;
      }
    }
    if (end >= directiveLine.size()) return directiveLine.size();
  }
#endif
  for (; end < directiveLine.size(); ++end) {
    const char c = directiveLine[end];
    if (c == ':') return end + 1;
    if (c == '\t' || c == kSpace) return end;
  }
  return directiveLine.size();
}

// A whole line: a directive's word dimmed, as it stands, then the text, then the line end; a
// directive line is left out with textOnly. With kHeld the line is one of held text that
// RenderHeldLines may read up to its CR and a piece behind it.
template <ViewFormat kFormat, bool kHeld = false>
std::size_t RenderWhole(const LineRenderer& renderer, std::string_view line, bool directive,
                        char* const out) {
  if (directive && renderer.settings.textOnly) return 0;
  LineState state;
  std::size_t from = 0;
  char* end = out;
  if (directive) {
    from = WordEnd<kHeld>(line);
    // With kHeld in whole pieces (0.998x the instructions of a --format run with SGR on the
    // bench corpus against a byte at a time).
    constexpr RunEnd kWordRuns = kHeld ? RunEnd::kPastEnd : RunEnd::kEnd;
    end =
        RenderPart<kFormat, false, false, kWordRuns>(renderer, line, 0, from, kDim, state, end).out;
  }
  constexpr RunEnd kTextRuns = kHeld ? RunEnd::kStop : RunEnd::kEnd;
  end =
      RenderPart<kFormat, true, kHeld, kTextRuns>(renderer, line, from, line.size(), 0, state, end)
          .out;
  SwitchOff<kFormat>(state, end);
  PutPiece(renderer.lineEnd, end);
  return static_cast<std::size_t>(end - out);
}

// A held directive line, rare: out of the loop over the held lines, which keeps its registers
// for the others (0.999x the instructions of a --format run with SGR on the bench corpus).
template <ViewFormat kFormat, bool kReadAhead>
[[gnu::noinline]] std::size_t RenderHeldDirective(const LineRenderer& renderer,
                                                  std::string_view line, char* out) {
  return RenderWhole<kFormat, kReadAhead>(renderer, line, true, out);
}

// The line from `line` to its CR at `lineEnd` (at most 255 characters) as the reader of the text
// is handed it, without the spaces at its end, rendered whole. Few lines end in a space: each is
// copied to be trimmed.
std::size_t RenderTrimmed(const LineRenderer& renderer, const char* line, const char* lineEnd,
                          char* out) {
  ShortString trimmed = MakeShort({line, static_cast<std::size_t>(lineEnd - line)});
  TrimRight(trimmed, trimmed);
  return RenderLine(renderer, trimmed, out);
}

// The held lines, each ended by CR LF, one after another: the CR that ends a line stops its last
// run as any control character does, so that no line's end is searched for and no call is made
// for each line (0.95x the instructions of a --format run on the bench corpus against rendering
// each line as soon as it is laid out, its length known, and 0.86x against walking the spool,
// marked again, as the input is walked). The few lines that end in a space, and directive lines,
// are rendered again or apart, whole.
template <ViewFormat kFormat>
HeldRendering RenderHeld(const LineRenderer& renderer, std::string_view held, char* const out,
                         std::size_t room) {
  const char* line = held.data();
  const char* const heldEnd = line + held.size();
  char* end = out;
  if (room < kLongestRenderedLine) return {};
  char* const lastLineStart = out + (room - kLongestRenderedLine);
  // A line this far from the end has its CR, which ends its last run, and a piece behind it
  // to read.
  constexpr std::ptrdiff_t kReadAhead = kMaxShortLength + kVectorBytes;
  for (; line != heldEnd && end <= lastLineStart; line += kCrLf.size()) {
    const std::string_view rest(line, static_cast<std::size_t>(heldEnd - line));
    const char* lineEnd = nullptr;
    const bool readAhead = heldEnd - line >= kReadAhead;
    // Each line's first character that is no space is looked at. A test that told most lines
    // from their first sixteen characters alone was taken and not taken by turns, and its wrong
    // guesses made the rendering of the bench corpus take 1.07 times as long.
    if (IsDirectiveLine(rest, readAhead ? IndentOf<true>(rest) : IndentOf(rest))) {
      // The word's end is searched within the line, whose end is searched first.
      lineEnd = line + rest.find(static_cast<char>(kCarriageReturn));
      const std::string_view text(line, static_cast<std::size_t>(lineEnd - line));
      if (lineEnd[-1] == kSpace) {
        end += RenderTrimmed(renderer, line, lineEnd, end);
      } else {
        end += readAhead ? RenderHeldDirective<kFormat, true>(renderer, text, end)
                         : RenderHeldDirective<kFormat, false>(renderer, text, end);
      }
    } else {
      LineState state;
      const Rendered text = readAhead ? RenderPart<kFormat, true, true, RunEnd::kStop>(
                                            renderer, rest, 0, rest.size(), 0, state, end)
                                      : RenderPart<kFormat, true, true>(renderer, rest, 0,
                                                                        rest.size(), 0, state, end);
      lineEnd = text.at;
      if (lineEnd != line && lineEnd[-1] == kSpace) {
        end += RenderTrimmed(renderer, line, lineEnd, end);
      } else {
        end = text.out;
        SwitchOff<kFormat>(state, end);
        PutPiece(renderer.lineEnd, end);
      }
    }
    line = lineEnd;
  }
  return {static_cast<std::size_t>(line - held.data()), static_cast<std::size_t>(end - out)};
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
  PieceWriter(glyph) << text;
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
    renderer.copied[code] =
        escape.empty() && c == static_cast<char32_t>(code) && c != '\t' && code != kCaret;
  }
  PieceWriter(renderer.lineEnd) << settings.lineEnd;
  if (settings.format == ViewFormat::kTerminal) MakeSgrPieces(renderer);
  if (settings.format == ViewFormat::kHtml) MakeHtmlPieces(renderer);
  return renderer;
}

std::size_t DirectiveWordEnd(std::string_view directiveLine) { return WordEnd(directiveLine); }

std::size_t RenderLine(const LineRenderer& renderer, std::string_view line, char* out) {
  const bool directive = IsDirectiveLine(line, IndentOf(line));
  switch (renderer.settings.format) {
    case ViewFormat::kPlain:
      return RenderWhole<ViewFormat::kPlain>(renderer, line, directive, out);
    case ViewFormat::kTerminal:
      return RenderWhole<ViewFormat::kTerminal>(renderer, line, directive, out);
    case ViewFormat::kHtml:
      return RenderWhole<ViewFormat::kHtml>(renderer, line, directive, out);
  }
  return 0;
}

HeldRendering RenderHeldLines(const LineRenderer& renderer, std::string_view held, char* out,
                              std::size_t room) {
  switch (renderer.settings.format) {
    case ViewFormat::kPlain:
      return RenderHeld<ViewFormat::kPlain>(renderer, held, out, room);
    case ViewFormat::kTerminal:
      return RenderHeld<ViewFormat::kTerminal>(renderer, held, out, room);
    case ViewFormat::kHtml:
      return RenderHeld<ViewFormat::kHtml>(renderer, held, out, room);
  }
  return {};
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
