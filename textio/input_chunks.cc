#include "textio/input_chunks.h"

#include <algorithm>
#include <cstring>

#include "textutil/short_string.h"

namespace tavo {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;

bool EndsLine(unsigned char byte) { return byte == kCarriageReturn || byte == kLineFeed; }

// Whether a line starts at index `p` (1 to size) of the bytes.
bool StartsLine(const unsigned char* bytes, std::size_t size, std::size_t p) {
  return bytes[p - 1] == kLineFeed ||
         (bytes[p - 1] == kCarriageReturn && p < size && bytes[p] != kLineFeed);
}

// The last line start at or before `p` and after index 0; 0 when there is none.
std::size_t LastLineStart(const unsigned char* bytes, std::size_t size, std::size_t p) {
  for (; p > 0; --p) {
    if (EndsLine(bytes[p - 1]) && StartsLine(bytes, size, p)) return p;
  }
  return 0;
}

}  // namespace

std::optional<ChunkCut> CutChunk(const unsigned char* bytes, std::size_t size) {
  const std::size_t viewEnd = LastLineStart(bytes, size, size);
  if (viewEnd == 0) return std::nullopt;
  const std::size_t ownEnd = LastLineStart(bytes, size, viewEnd - 1);
  if (ownEnd == 0) return std::nullopt;
  return ChunkCut{ownEnd, viewEnd};
}

std::size_t ShortenOverlongLines(unsigned char* bytes, std::size_t size) {
  std::size_t start = 0;
  while (start < size) {
    const std::size_t end =
        static_cast<std::size_t>(std::find_if(bytes + start, bytes + size, EndsLine) - bytes);
    const std::size_t kept = start + kMaxShortLength;
    if (end > kept) {
      std::memmove(bytes + kept, bytes + end, size - end);
      size -= end - kept;
    }
    start = std::min(end, kept);
    if (start == size) break;
    // Past the line end: a LF, or a CR with the LF behind it.
    start += bytes[start] == kCarriageReturn && start + 1 < size && bytes[start + 1] == kLineFeed
                 ? 2
                 : 1;
  }
  return size;
}

}  // namespace tavo
