// The input path: owns the input file, reads it once, front to back, in large blocks, and hands
// it out as blocks of whole lines, the partial line behind the last of them rolled to the front
// of the next block. Each block is marked (textutil/mark_kernel) as it is read, and its lines are
// handed out by the one walker as views into the block with the block's marks. It alone knows where
// a line ends (CR LF, a lone CR or a lone LF), that a Ctrl-Z ends the input wherever it stands, and
// that a line keeps its first 255 characters and loses its trailing spaces.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/line_counts.h"
#include "textio/platform.h"
#include "textutil/chars.h"
#include "textutil/mark_kernel.h"

namespace tavo {

/// The block the run on one thread reads at a time: large enough that system calls cost next to
/// nothing.
inline constexpr std::size_t kReadBlockSize = 128 * 1024;

/// The smallest block: room for two lines of 255 characters and their line ends, whatever the
/// lines that precede them were.
inline constexpr std::size_t kLeastBlockSize = 1024;

/// The memory a block is read into: `size` bytes with kLineSlack more behind them, and their marks.
struct BlockBuffer {
  platform::Memory<unsigned char> bytes;
  platform::Memory<MarkWord> marks;
  std::size_t size = 0;
};

/// Takes the memory of a block of `size` bytes (at least kLeastBlockSize). False when it cannot
/// be had.
[[nodiscard]] bool ReserveBlockBuffer(BlockBuffer& buffer, std::size_t size);

struct LineSource {
  platform::File file;
  bool inputEnded = false;                 // the end of the file or a Ctrl-Z has been read
  const unsigned char* carried = nullptr;  // read and not handed out yet: the next block's front
  std::size_t carriedSize = 0;
  CtrlZEnd ctrlZ;
};

/// Whole lines of the input in memory. The lines that start before `ownEnd` are the block's own.
/// Unless the block is the last, the line from `ownEnd` to `viewEnd` lies whole behind them: it
/// is their look-ahead and the first line of the next block. The last block ends the input;
/// its own lines run to `viewEnd`, and it holds at least one line, empty for an empty input.
struct LineBlock {
  const unsigned char* bytes = nullptr;
  const MarkWord* marks = nullptr;  // of the bytes up to viewEnd at least
  std::size_t ownEnd = 0;
  std::size_t viewEnd = 0;
  bool last = false;
};

/// Opens an existing file for reading only; platform::kStandardStream and "/dev/stdin" name the
/// standard input. Fails when it cannot be opened or is a directory.
[[nodiscard]] platform::IoResult OpenLineSource(LineSource& source, std::string_view name);

/// Reads the next block into `buffer`: first the bytes the block before left over, then fresh
/// input up to the buffer's size, the end of the file or a Ctrl-Z, and marks them. Behind a
/// Ctrl-Z the input is read to its end and counted. `buffer` may be the buffer of the block
/// before; otherwise that buffer must stay as it is until this call returns. Fails when reading
/// fails.
[[nodiscard]] platform::IoResult ReadBlock(LineSource& source, BlockBuffer& buffer,
                                           LineBlock& block);

/// ReadBlock without the marking, which MarkBlock does later: the pipeline's workers read in turn,
/// one at a time, and mark their blocks side by side.
[[nodiscard]] platform::IoResult ReadUnmarkedBlock(LineSource& source, BlockBuffer& buffer,
                                                   LineBlock& block);

/// Marks the bytes of `block`, read by ReadUnmarkedBlock into `buffer`.
void MarkBlock(BlockBuffer& buffer, const LineBlock& block);

void CloseLineSource(LineSource& source);

/// The bytes of the line end at bytes[0] of the `size` left: 2 for CR LF, 1 for a lone CR or LF,
/// 0 at the end.
inline std::size_t LineEndSize(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return 0;
  return bytes[0] == kCarriageReturn && size > 1 && bytes[1] == kLineFeed ? 2 : 1;
}

/// A line of a block as the walker hands it out: its first 255 characters less its trailing
/// spaces, a view into the block with the block's marks.
struct BlockLine {
  MarkedText text;
  bool cut = false;  // lost a character other than a space beyond its 255th
};

/// Takes the line that starts at `start` of the block (a line start) into `line` and gives the
/// start of the line behind it.
std::size_t TakeAnyLineAt(const LineBlock& block, std::size_t start, BlockLine& line);

/// TakeAnyLineAt, with the common line taken in line: one that ends within 128 bytes, inside the
/// block's view, in a character that is not a space.
inline std::size_t TakeLineAt(const LineBlock& block, std::size_t start, BlockLine& line) {
  std::uint64_t ends = MarksFrom(block.marks, start, kLineEndMarks);
  std::size_t end = start;
  if (ends == 0) {
    ends = MarksFrom(block.marks, start + kMarkWordBits, kLineEndMarks);
    end += kMarkWordBits;
  }
  end += static_cast<std::size_t>(std::countr_zero(ends));
  const unsigned char* const bytes = block.bytes;
  if (ends == 0 || end >= block.viewEnd || (end > start && bytes[end - 1] == kSpace)) {
    return TakeAnyLineAt(block, start, line);
  }
  line.text = {bytes + start, end - start, block.marks, start};
  line.cut = false;
  return end + LineEndSize(bytes + end, block.viewEnd - end);
}

/// The line that holds the byte at `index` of `block`, searched from `from`, a line start at or
/// before `index`: takes it into `line` as TakeLineAt would and gives the start of the line behind
/// it. For the few lines that the pipeline looks at ahead of the walk.
std::size_t TakeLineHolding(const LineBlock& block, std::size_t from, std::size_t index,
                            BlockLine& line);

/// The walk over a block's own lines, each with the line behind it, its look-ahead: for the
/// block's last own line that is the next block's first, or, behind the input's last line, an
/// empty one. A block has at least one own line (empty for an empty input).
struct LineWalker {
  const LineBlock* block = nullptr;
  BlockLine current;
  BlockLine ahead;
  std::size_t behindAhead = 0;  // where the line behind the look-ahead starts
  std::size_t ownEnd = 0;       // where the block's own lines end: its viewEnd if it is the last
  bool lastOwn = false;         // the current line is the block's last own line
};

/// Takes the look-ahead of the current line, the line from `position` on.
inline void TakeAhead(LineWalker& walker, std::size_t position) {
  const LineBlock& block = *walker.block;
  walker.lastOwn = position >= walker.ownEnd;
  if (walker.lastOwn && block.last) [[unlikely]] {
    walker.ahead = BlockLine{{block.bytes + position, 0, block.marks, position}, false};
    walker.behindAhead = position;
    return;
  }
  walker.behindAhead = TakeLineAt(block, position, walker.ahead);
}

/// Starts the walk with the block's first line as the current one.
inline LineWalker WalkLines(const LineBlock& block) {
  LineWalker walker;
  walker.block = &block;
  walker.ownEnd = block.last ? block.viewEnd : block.ownEnd;
  // The first line, even of an empty input.
  TakeAhead(walker, TakeLineAt(block, 0, walker.current));
  return walker;
}

/// Makes the look-ahead the current line; false, leaving the walk as it is, when the current
/// line is the block's last own line.
inline bool NextLine(LineWalker& walker) {
  if (walker.lastOwn) return false;
  walker.current = walker.ahead;
  TakeAhead(walker, walker.behindAhead);
  return true;
}

}  // namespace tavo
