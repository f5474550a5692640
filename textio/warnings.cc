/*
 * Checks the figures and notes of a finished run in five independent tests, each writing at most
 * one console line, so nothing is written when none holds.
 */
#include "textio/warnings.h"

#include <cstdint>

#include "textio/console.h"
#include "textutil/text_to_number.h"

namespace tavo {

void WriteWarnings(const LineCounts& counts, const CtrlZEnd& ctrlZ, const OptionNotes& notes) {
  if (counts.cutLines > 0) {
    WriteConsoleLine({kCutLines, Own{View(NumberToText(counts.cutLines))}, kCutFirst,
                      Own{View(NumberToText(counts.firstCutLine))}, kCutEnd});
  }
  // A Ctrl-Z that marks the end of a file, or one padded with more, leaves nothing out.
  if (ctrlZ.found && ctrlZ.otherBytesAfter) {
    const std::uint64_t line = counts.lineCount + (ctrlZ.atLineStart ? 1 : 0);
    WriteConsoleLine({kCtrlZLine, Own{View(NumberToText(line))}, kCtrlZBytes,
                      Own{View(NumberToText(ctrlZ.bytesAfter))}, kCtrlZEnd});
  }
  if (notes.notUnderstood.length > 0) {
    WriteConsoleLine({kNotUnderstood, Outside{View(notes.notUnderstood)}, kNotUnderstoodEnd});
  }
  // The flag decides, not the value's length, so an empty rejected value still gets its line.
  if (notes.widthRejected) {
    WriteConsoleLine(
        {kWidthKey, kRejectedValue, Outside{View(notes.widthValue)}, kRejectedValueEnd});
  }
  if (notes.marginRejected) {
    WriteConsoleLine(
        {kMarginKey, kRejectedValue, Outside{View(notes.marginValue)}, kRejectedValueEnd});
  }
}

}  // namespace tavo
