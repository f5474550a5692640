// Line layout: decides what the output receives for one input line, after its embedded
// commands: nothing, a directive moved to column 1, or an ordinary line, justified inside a
// paragraph and given the left margin when it is not empty. A line comes with its marks and is
// copied only where its commands change it. The common line is laid out inline, in the loop over
// the lines; the rare ones (commands, lines that run past 255 characters) out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/format_state.h"
#include "format/visible_width.h"
#include "textutil/chars.h"
#include "textutil/justify.h"
#include "textutil/mark_kernel.h"
#include "textutil/short_string.h"

namespace tavo {

/// An output line written by LayoutLine: a plain value of a few bytes, which the loop over the
/// lines gets in a register.
struct LaidOutLine {
  std::uint16_t length = 0;  // at most 255
  bool lostText = false;  // a character other than a space did not fit in the 255 of an output line
  bool commandOnly = false;  // the line held commands and nothing else: the output receives nothing
};

namespace layout_detail {

// Justify takes an 8-bit length; a target beyond the longest line is held at that length
// rather than wrapped.
inline constexpr int kMaxTarget = kMaxShortLength;

inline std::string_view TextOf(const MarkedText& line) {
  return {reinterpret_cast<const char*>(line.text), line.length};
}

// Writes `spaces` spaces and then `text` to `out`, keeping the first 255 characters.
LaidOutLine Compose(unsigned char* out, int spaces, std::string_view text);

// A paragraph line that LayOutParagraphLine does not widen in place: no room to widen it, or
// margin, indent and body past 255 characters.
LaidOutLine LayOutWideParagraphLine(const MarkedText& body, int prefix, int target,
                                    JustifyType strategy, unsigned char* out);

// A line with a caret in front of a command letter: its commands are taken out of a copy, which
// is marked anew.
LaidOutLine LayOutCommandLine(const MarkedText& line, bool nextLineEmpty, FormatState& format,
                              unsigned char* out);

// Compose for the common line, one that fits whole behind its spaces and, with `slack` at
// kLineSlack, lies in a buffer with room behind it: moved in whole pieces.
[[gnu::always_inline]] inline LaidOutLine ComposeLine(unsigned char* out, int spaces,
                                                      std::string_view text, int slack) {
  if (slack < kLineSlack || static_cast<std::size_t>(spaces) + text.size() > kMaxShortLength) {
    return Compose(out, spaces, text);
  }
  PutSpacesInSlack(out, static_cast<std::size_t>(spaces));
  CopyTextInSlack(out + spaces, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return {static_cast<std::uint16_t>(static_cast<std::size_t>(spaces) + text.size()), false};
}

// A paragraph line: the body behind the leading spaces (the indent) is widened so that margin,
// indent and visible body span `width` columns, and written behind the margin and the indent.
// `hidden` is what the body's display codes hide, `slack` what the line's buffer has behind it
// (see JustifyMarked).
[[gnu::always_inline]] inline LaidOutLine LayOutParagraphLine(const MarkedText& line,
                                                              std::size_t indent, int hidden,
                                                              const FormatState& format, int slack,
                                                              unsigned char* out) {
  const MarkedText body = Part(line, indent, line.length - indent);
  const int prefix = format.margin + static_cast<int>(indent);
  const int target = format.width + hidden - static_cast<int>(indent) - format.margin;
  const int length = std::min(target, kMaxTarget);
  if (target <= 0 || prefix + std::max(length, static_cast<int>(body.length)) > kMaxShortLength) {
    return LayOutWideParagraphLine(body, prefix, target, format.justifyType, out);
  }
  PutSpacesInSlack(out, static_cast<std::size_t>(prefix));
  const int widened = JustifyMarked(body, static_cast<std::uint8_t>(length), format.justifyType,
                                    slack, out + prefix);
  return {static_cast<std::uint16_t>(prefix + widened), false};
}

// The layout of a line whose commands, if it had any, are carried out and taken out of it.
// The indent holds no caret: what the line's display codes hide, its body's hide.
[[gnu::always_inline]] inline LaidOutLine LayOutText(const MarkedText& line, int hidden,
                                                     bool nextLineEmpty, const FormatState& format,
                                                     bool lineNoJustify, int slack,
                                                     unsigned char* out) {
  const std::string_view text = TextOf(line);
  // Most lines start with a character that is not a space.
  const std::size_t indent =
      line.length == 0 || line.text[0] != kSpace
          ? 0
          : FindUnmarked(line.marks, line.at, line.at + line.length, kSpaceMarks) - line.at;
  if (IsDirectiveLine(text, indent)) return ComposeLine(out, 0, text.substr(indent), slack);
  if (!nextLineEmpty && line.length > 0 && format.width > 0 && !lineNoJustify && format.justifyOn) {
    return LayOutParagraphLine(line, indent, hidden, format, slack, out);
  }
  // An empty line gets no margin.
  return ComposeLine(out, text.empty() ? 0 : format.margin, text, slack);
}

}  // namespace layout_detail

/// Lays out `line` (an input line as read: at most 255 characters, no trailing space, with its
/// marks) into `out`, which has room for 255 characters and kLineSlack more, and gives the output
/// line, which is marked commandOnly for a line that leaves nothing. The line's commands, if any,
/// change `format` from this line on. A line followed by a non-empty line (`nextLineEmpty` false:
/// the next line as read, before its own commands) is inside a paragraph.
[[gnu::always_inline]] inline LaidOutLine LayoutLine(const MarkedText& line, bool nextLineEmpty,
                                                     FormatState& format, unsigned char* out) {
  const LineCarets carets = ReadCarets(line);
  if (carets.command) [[unlikely]] {
    return layout_detail::LayOutCommandLine(line, nextLineEmpty, format, out);
  }
  return layout_detail::LayOutText(line, carets.hidden, nextLineEmpty, format, false, kLineSlack,
                                   out);
}

}  // namespace tavo
