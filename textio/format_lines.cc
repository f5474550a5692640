#include "textio/format_lines.h"

#include "format/commands.h"
#include "textutil/short_string.h"

namespace tavo {

LineCommands SettingsOfBlock(const LineBlock& block) {
  const std::size_t ownEnd = block.last ? block.viewEnd : block.ownEnd;
  LineCommands settings;
  for (std::size_t from = 0;;) {
    // The byte behind a caret of an own line is the block's: that line ends before ownEnd.
    const std::size_t caret = FindCommandCaret(block.bytes, block.marks, from, ownEnd);
    if (caret >= ownEnd) return settings;
    BlockLine line;
    from = TakeLineHolding(block, from, caret, line);
    ShortString copy = MakeShort(
        std::string_view(reinterpret_cast<const char*>(line.text.text), line.text.length));
    settings = Then(settings, ParseCommands(copy));
  }
}

}  // namespace tavo
