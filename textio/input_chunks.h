// Input chunks: cuts input held in memory into runs of whole lines, so that each run can be laid
// out on its own and still give the bytes that one pass from the front would. A line starts
// behind a LF, or behind a CR that no LF follows.
#pragma once

#include <cstddef>
#include <optional>

namespace tavo {

/// Where bytes are cut: the lines that start before `ownEnd` form the chunk; the next line, from
/// `ownEnd` to `viewEnd`, lies whole in the bytes and is both the chunk's look-ahead and the first
/// line of the chunk that follows.
struct ChunkCut {
  std::size_t ownEnd;
  std::size_t viewEnd;
};

/// The cut at the last two line starts in the `size` bytes at `bytes`, which begin with a line
/// and hold no Ctrl-Z. A line start at the very end counts only behind a LF: a CR there may yet
/// be followed by one. Nothing when fewer than two line starts are found.
std::optional<ChunkCut> CutChunk(const unsigned char* bytes, std::size_t size);

/// Removes from every line longer than 255 characters its bytes from the 256th up to its line end,
/// or up to `size` for a line that goes on beyond: bytes a reader skips unseen. The bytes begin
/// with a line and hold no Ctrl-Z. Gives the new size.
std::size_t ShortenOverlongLines(unsigned char* bytes, std::size_t size);

}  // namespace tavo
