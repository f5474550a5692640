#include "format/layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "format/commands.h"
#include "format/visible_width.h"
#include "textutil/chars.h"
#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace tavo {

namespace {

// Justify takes an 8-bit length; a target beyond the longest line is held at that length
// rather than wrapped.
constexpr int kMaxTarget = kMaxShortLength;

std::string_view TextOf(const MarkedText& line) {
  return {reinterpret_cast<const char*>(line.text), line.length};
}

// Writes `spaces` spaces and then `text` to `out`, keeping the first 255 characters.
LaidOutLine Compose(unsigned char* out, int spaces, std::string_view text) {
  const std::size_t lead = std::min(spaces, kMaxShortLength);
  const std::size_t kept = std::min(text.size(), kMaxShortLength - lead);
  PutSpaces(out, lead);
  CopyText(out + lead, reinterpret_cast<const unsigned char*>(text.data()), kept);
  return {lead + kept,
          text.find_first_not_of(static_cast<char>(kSpace), kept) != std::string_view::npos};
}

// A paragraph line: the body behind the leading spaces (the indent) is widened so that margin,
// indent and visible body span `width` columns, and written behind the margin and the indent.
// `hidden` is what the body's display codes hide, `slack` what the line's buffer has behind it
// (see JustifyMarked).
[[gnu::always_inline]] inline LaidOutLine LayOutParagraphLine(const MarkedText& line, std::size_t indent, int hidden,
                                const FormatState& format, int slack, unsigned char* out) {
  const MarkedText body = Part(line, indent, line.length - indent);
  const int prefix = format.margin + static_cast<int>(indent);
  const int target = format.width + hidden - static_cast<int>(indent) - format.margin;
  if (target <= 0) return Compose(out, prefix, TextOf(body));
  const auto length = static_cast<std::uint8_t>(std::min(target, kMaxTarget));
  if (prefix + std::max<int>(length, static_cast<int>(body.length)) <= kMaxShortLength) {
    PutSpaces(out, static_cast<std::size_t>(prefix));
    const int widened = JustifyMarked(body, length, format.justifyType, slack, out + prefix);
    return {static_cast<std::size_t>(prefix + widened), false};
  }
  // Margin, indent and body run past 255 characters: widen a copy and keep what fits.
  ShortString widened = MakeShort(TextOf(body));
  Justify(widened, widened, length, format.justifyType);
  return Compose(out, prefix, View(widened));
}

// The layout of a line whose commands, if it had any, are carried out and taken out of it.
// The indent holds no caret: what the line's display codes hide, its body's hide.
[[gnu::always_inline]] inline LaidOutLine LayOutText(const MarkedText& line, int hidden, bool nextLineEmpty,
                       const FormatState& format, bool lineNoJustify, int slack,
                       unsigned char* out) {
  const std::string_view text = TextOf(line);
  // Most lines start with a character that is not a space.
  const std::size_t indent =
      line.length == 0 || line.text[0] != kSpace
          ? 0
          : FindUnmarked(line.marks, line.at, line.at + line.length, kSpaceMarks) - line.at;
  if (IsDirectiveLine(text, indent)) return Compose(out, 0, text.substr(indent));
  if (!nextLineEmpty && line.length > 0 && format.width > 0 && !lineNoJustify && format.justifyOn) {
    return LayOutParagraphLine(line, indent, hidden, format, slack, out);
  }
  // An empty line gets no margin.
  return Compose(out, text.empty() ? 0 : format.margin, text);
}

// A line with a caret in front of a command letter: its commands are taken out of a copy, which
// is marked anew.
std::optional<LaidOutLine> LayOutCommandLine(const MarkedText& line, bool nextLineEmpty,
                                             FormatState& format, unsigned char* out) {
  ShortString copy = MakeShort(TextOf(line));
  // A command on a line already governs that same line.
  const LineCommands commands = ParseCommands(copy);
  format = Apply(format, commands);
  if (commands.commandOnly) return std::nullopt;
  std::array<MarkWord, MarkWordsFor(kMaxShortLength)> marks;
  MarkBytes(copy.chars.data(), copy.length, marks.data());
  const MarkedText text{copy.chars.data(), copy.length, marks.data(), 0};
  // The copy has no room behind it that the line's buffer is known to have.
  return LayOutText(text, ReadCarets(text).hidden, nextLineEmpty, format, commands.lineNoJustify,
                    0, out);
}

}  // namespace

std::optional<LaidOutLine> LayoutLine(const MarkedText& line, bool nextLineEmpty,
                                      FormatState& format, unsigned char* out) {
  const LineCarets carets = ReadCarets(line);
  if (carets.command) return LayOutCommandLine(line, nextLineEmpty, format, out);
  return LayOutText(line, carets.hidden, nextLineEmpty, format, false, kLineSlack, out);
}

}  // namespace tavo
