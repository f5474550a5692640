// The input path: owns the input file, reads it once, front to back, in large blocks, and hands
// it out as blocks of whole lines, the partial line behind the last of them rolled to the front
// of the next block. It alone knows where a line ends (CR LF, a lone CR or a lone LF), that a
// Ctrl-Z ends the input wherever it stands, and that a line keeps its first 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/line_counts.h"
#include "textio/platform.h"
#include "textutil/short_string.h"

namespace tavo {

/// The block the run on one thread reads at a time: large enough that system calls cost next to
/// nothing.
inline constexpr std::size_t kReadBlockSize = 128 * 1024;

/// The smallest block: room for two lines of 255 characters and their line ends, whatever the
/// lines that precede them were.
inline constexpr std::size_t kLeastBlockSize = 1024;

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
  std::size_t ownEnd = 0;
  std::size_t viewEnd = 0;
  bool last = false;
};

/// Opens an existing file for reading only; platform::kStandardStream and "/dev/stdin" name the
/// standard input. Fails when it cannot be opened or is a directory.
[[nodiscard]] platform::IoResult OpenLineSource(LineSource& source, std::string_view name);

/// Reads the next block into `buffer` (at least kLeastBlockSize bytes): first the bytes the block
/// before left over, then fresh input up to the buffer's size, the end of the file or a Ctrl-Z.
/// Behind a Ctrl-Z the input is read to its end and counted.
/// `buffer` may be the buffer of the block before; otherwise that buffer must stay as it is
/// until this call returns. Fails when reading fails.
[[nodiscard]] platform::IoResult ReadBlock(LineSource& source, std::span<unsigned char> buffer,
                                           LineBlock& block);

void CloseLineSource(LineSource& source);

/// Whether one of the block's own lines starts at `position`. An empty input has none.
inline bool OwnLineAt(const LineBlock& block, std::size_t position) {
  return position < (block.last ? block.viewEnd : block.ownEnd);
}

/// Takes the line that starts at `position` of the block: its first 255 characters, less
/// trailing spaces, into `line`, and moves `position` past its line end. True when the line
/// lost a character other than a space beyond its 255th.
bool TakeLine(const LineBlock& block, std::size_t& position, ShortString& line);

/// The start of the line that holds the byte at `index`, not before `floor`, a line start.
std::size_t LineStartAt(const LineBlock& block, std::size_t index, std::size_t floor);

}  // namespace tavo
