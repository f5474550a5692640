#include "format/layout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "format/commands.h"
#include "format/visible_width.h"
#include "textutil/chars.h"
#include "textutil/justify.h"

namespace tavo {

namespace {

// Justify takes an 8-bit length; a target beyond the longest line is held at that length
// rather than wrapped.
constexpr int kMaxTarget = kMaxShortLength;

bool JustifiesLine(const ShortString& line, const ShortString& nextLine, const FormatState& format,
                   const LineCommands& commands) {
  return nextLine.length > 0 && line.length > 0 && format.width > 0 && !commands.lineNoJustify &&
         format.justifyOn;
}

// Writes `spaces` spaces and then `text` to `out`, keeping the first 255 characters.
LaidOutLine Compose(unsigned char* out, int spaces, std::string_view text) {
  const std::size_t lead = std::min(spaces, kMaxShortLength);
  const std::size_t kept = std::min(text.size(), kMaxShortLength - lead);
  std::memset(out, kSpace, lead);
  CopyText(out + lead, reinterpret_cast<const unsigned char*>(text.data()), kept);
  return {lead + kept, text.find_first_not_of(static_cast<char>(kSpace), kept) != std::string_view::npos};
}

// A paragraph line: the body behind the leading spaces (the indent) is widened so that margin,
// indent and visible body span `width` columns, and written behind the margin and the indent.
LaidOutLine LayOutParagraphLine(const ShortString& line, const FormatState& format,
                                unsigned char* out) {
  const std::string_view text = View(line);
  const int indent = static_cast<int>(std::min(text.find_first_not_of(static_cast<char>(kSpace)), text.size()));
  const std::string_view body = text.substr(indent);
  const int prefix = format.margin + indent;
  const int target = format.width + HiddenWidth(body) - indent - format.margin;
  if (target <= 0) return Compose(out, prefix, body);
  const auto length = static_cast<std::uint8_t>(std::min(target, kMaxTarget));
  if (prefix + std::max<int>(length, static_cast<int>(body.size())) <= kMaxShortLength) {
    std::memset(out, kSpace, prefix);
    const auto* bodyChars = reinterpret_cast<const unsigned char*>(body.data());
    const int widened = JustifyInto(bodyChars, static_cast<int>(body.size()), length,
                                    format.justifyType, out + prefix);
    return {static_cast<std::size_t>(prefix + widened), false};
  }
  // Margin, indent and body run past 255 characters: widen a copy and keep what fits.
  ShortString widened = MakeShort(body);
  Justify(widened, widened, length, format.justifyType);
  return Compose(out, prefix, View(widened));
}

}  // namespace

std::optional<LaidOutLine> LayoutLine(ShortString& currentLine, const ShortString& nextLine,
                                      FormatState& format, unsigned char* out) {
  // A command on a line already governs that same line.
  const LineCommands commands = ParseCommands(currentLine);
  format = Apply(format, commands);
  if (commands.commandOnly) return std::nullopt;
  const std::string_view text = View(currentLine);
  if (IsDirectiveLine(currentLine)) return Compose(out, 0, text.substr(text.find(kDirectiveMark)));
  if (JustifiesLine(currentLine, nextLine, format, commands)) {
    return LayOutParagraphLine(currentLine, format, out);
  }
  // An empty line gets no margin.
  return Compose(out, text.empty() ? 0 : format.margin, text);
}

}  // namespace tavo
