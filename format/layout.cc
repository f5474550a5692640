/*
 * Lays out the lines that the inline path hands over. A command line is worked on as a copy and
 * then rejoins the common layout; what cannot be widened in place is widened apart and cut to fit.
 */
#include "format/layout.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "format/commands.h"
#include "textutil/chars.h"
#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace tavo::layout_detail {

LaidOutLine Compose(unsigned char* out, int spaces, std::string_view text) {
  // The spaces are served first: 10 of them leave room for 245 characters of text.
  const std::size_t lead = std::min(spaces, kMaxShortLength);
  const std::size_t kept = std::min(text.size(), kMaxShortLength - lead);
  PutSpaces(out, lead);
  CopyText(out + lead, reinterpret_cast<const unsigned char*>(text.data()), kept);
  // Cut spaces are no loss; only another character at or behind the cut counts.
  return {static_cast<std::uint16_t>(lead + kept),
          kept < text.size() &&
              text.find_first_not_of(static_cast<char>(kSpace), kept) != std::string_view::npos};
}

LaidOutLine LayOutWideParagraphLine(const MarkedText& body, int prefix, int target,
                                    JustifyType strategy, unsigned char* out) {
  // Margin and indent can use up the width: 10 columns less margin 4 and indent 8 give -2, so the
  // body stays unwidened.
  if (target <= 0) return Compose(out, prefix, TextOf(body));
  // Widen a copy and keep what fits.
  ShortString widened = MakeShort(TextOf(body));
  Justify(widened, widened, static_cast<std::uint8_t>(std::min(target, kMaxTarget)), strategy);
  return Compose(out, prefix, View(widened));
}

LaidOutLine LayOutCommandLine(const MarkedText& line, bool nextLineEmpty, FormatState& format,
                              unsigned char* out) {
  ShortString copy = MakeShort(TextOf(line));
  // A command on a line already governs that same line.
  const LineCommands commands = ParseCommands(copy);
  // Stored before the ^X exit, so a line that yields no output still changes the settings for
  // later lines.
  format = Apply(format, commands);
  if (commands.commandOnly) return {.commandOnly = true};
  // Removing commands shifts the characters, so the original marks no longer match.
  std::array<MarkWord, MarkWordsFor(kMaxShortLength)> marks;
  MarkBytes(copy.chars.data(), copy.length, marks.data());
  const MarkedText text{copy.chars.data(), copy.length, marks.data(), 0};
  // The copy has no room behind it that the line's buffer is known to have.
  return LayOutText(text, ReadCarets(text).hidden, nextLineEmpty, format, commands.lineNoJustify, 0,
                    out);
}

}  // namespace tavo::layout_detail
