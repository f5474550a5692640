#include "textio/format_lines.h"

#include "format/commands.h"
#include "textutil/short_string.h"

namespace tavo {

FormatState SettingsAfterBlock(const LineBlock& block, FormatState settings) {
  const std::size_t ownEnd = block.last ? block.viewEnd : block.ownEnd;
  const MarkedText own{block.bytes, ownEnd, block.marks, 0};
  for (std::size_t from = 0;;) {
    // The byte behind a caret of an own line is the block's: that line ends before ownEnd.
    const std::size_t caret = FindCommandCaret(own, from);
    if (caret >= ownEnd) return settings;
    BlockLine line;
    from = TakeLineAt(block, LineStartOf(block, caret), line);
    ShortString copy = MakeShort(
        std::string_view(reinterpret_cast<const char*>(line.text.text), line.text.length));
    settings = Apply(settings, ParseCommands(copy));
  }
}

}  // namespace tavo
