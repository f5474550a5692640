// What a run counts of its input: the lines handled, those that lost text to the 255 of a line,
// and a Ctrl-Z that ended the input with what lay behind it. Counted per block and added up in
// the order of the blocks, so that one thread and several count alike.
#pragma once

#include <cstdint>

namespace tavo {

/// The lines handled, and those that lost a character other than a space to the 255 of an
/// input or an output line, with the number of the first of them (counted as lines are, from 1).
struct LineCounts {
  std::uint64_t lineCount = 0;
  std::uint64_t cutLines = 0;
  std::uint64_t firstCutLine = 0;
};

/// Adds the counts of the block that follows the lines of `total`.
inline void AddCounts(LineCounts& total, const LineCounts& block) {
  if (total.cutLines == 0 && block.cutLines > 0) {
    total.firstCutLine = total.lineCount + block.firstCutLine;
  }
  total.lineCount += block.lineCount;
  total.cutLines += block.cutLines;
}

/// A Ctrl-Z that ended the input, and what the input held behind it, read to its end but not
/// formatted.
struct CtrlZEnd {
  bool found = false;
  bool atLineStart = false;      // a line end stands right in front of it
  std::uint64_t bytesAfter = 0;  // the bytes behind it
  bool otherBytesAfter = false;  // one of them is not a Ctrl-Z
};

}  // namespace tavo
