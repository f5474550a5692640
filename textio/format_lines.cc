#include "textio/format_lines.h"

#include "format/commands.h"
#include "textutil/short_string.h"

namespace tavo {

FormatState SettingsAfterBlock(BlockBuffer& buffer, const LineBlock& block, FormatState settings) {
  const std::size_t ownEnd = block.last ? block.viewEnd : block.ownEnd;
  for (std::size_t from = 0;;) {
    // The byte behind a caret of an own line is the block's: that line ends before ownEnd.
    const std::size_t caret = from + FindCommandCaret(block.bytes + from, ownEnd - from);
    if (caret >= ownEnd) return settings;
    BlockLine line;
    from = TakeUnmarkedLineHolding(buffer, block, from, caret, line);
    ShortString copy = MakeShort(
        std::string_view(reinterpret_cast<const char*>(line.text.text), line.text.length));
    settings = Apply(settings, ParseCommands(copy));
  }
}

}  // namespace tavo
