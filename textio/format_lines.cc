#include "textio/format_lines.h"

#include "format/commands.h"
#include "textutil/short_string.h"

namespace tavo {

FormatState SettingsAfterBlock(const LineBlock& block, FormatState settings) {
  const std::size_t ownEnd = block.last ? block.viewEnd : block.ownEnd;
  for (std::size_t from = 0;;) {
    // The byte behind a caret of an own line is the block's: that line ends before ownEnd.
    const std::size_t caret = from + FindCommandCaret(block.bytes + from, ownEnd - from);
    if (caret >= ownEnd) return settings;
    std::string_view text;
    from = TakeUnmarkedLineHolding(block, from, caret, text);
    ShortString copy = MakeShort(text);
    settings = Apply(settings, ParseCommands(copy));
  }
}

}  // namespace tavo
