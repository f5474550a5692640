#include "format/layout.h"

#include <algorithm>

#include "format/commands.h"
#include "format/visible_width.h"
#include "textutil/justify.h"

namespace tavo {

namespace {

// Justify takes an 8-bit length; a target beyond the longest line is held at that length
// rather than wrapped.
constexpr int kMaxTarget = kMaxShortLength;

bool JustifiesLine(const ShortString& line, const ShortString& nextLine,
                   const FormatState& format) {
  return nextLine.length > 0 && line.length > 0 && format.width > 0 && !format.lineNoJustify &&
         format.justifyOn;
}

// Widens the body of a paragraph line so that margin, indent and visible body span `width`
// columns; the leading spaces are kept in front of the widened body.
void JustifyParagraphLine(ShortString& line, const FormatState& format) {
  int indent = 0;
  while (CharAt(line, indent + 1) == ' ') ++indent;
  Delete(line, 1, indent);
  const int target = format.width + HiddenWidth(line) - indent - format.margin;
  if (target > 0) {
    Justify(line, line, static_cast<std::uint8_t>(std::min(target, kMaxTarget)),
            format.justifyType);
  }
  ShortString spaces;
  PadSpaces(spaces, spaces, static_cast<std::uint8_t>(indent));
  Insert(spaces, line, 1);  // the indent back in front, cut to 255 characters
}

}  // namespace

std::optional<ShortString> LayoutLine(ShortString& currentLine, const ShortString& nextLine,
                                      FormatState& format) {
  ShortString marginPrefix;
  ProcessCommands(currentLine, format);
  if (format.commandOnly) return std::nullopt;
  if (IsDirectiveLine(currentLine)) {
    Delete(currentLine, 1, static_cast<int>(View(currentLine).find('!')));
    return currentLine;
  }
  if (JustifiesLine(currentLine, nextLine, format)) JustifyParagraphLine(currentLine, format);
  if (currentLine.length > 0) PadSpaces(marginPrefix, marginPrefix, format.margin);
  Insert(marginPrefix, currentLine, 1);  // the prefix in front, cut to 255 characters
  return currentLine;
}

}  // namespace tavo
