#include "textio/line_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "textutil/chars.h"
#include "textutil/justify.h"
#include "textutil/mark_kernel.h"

namespace tavo {

namespace {

bool EndsLine(unsigned char byte) { return byte == kCarriageReturn || byte == kLineFeed; }

// Whether a line starts at index `p` (1 to size): behind a LF, or behind a CR that no LF
// follows. At the very end only a LF counts, as a CR there may yet be followed by one.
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

struct Cut {
  std::size_t ownEnd;
  std::size_t viewEnd;
};

// The cut at the last two line starts of bytes that go on beyond `size`.
std::optional<Cut> CutAtLineStarts(const unsigned char* bytes, std::size_t size) {
  const std::size_t viewEnd = LastLineStart(bytes, size, size);
  if (viewEnd == 0) return std::nullopt;
  const std::size_t ownEnd = LastLineStart(bytes, size, viewEnd - 1);
  if (ownEnd == 0) return std::nullopt;
  return Cut{ownEnd, viewEnd};
}

// Makes room in a full buffer that holds fewer than two line starts: every line longer than
// 256 characters keeps its first 255 and, as its 256th, one that stands for all it loses: a
// space only when all of them are spaces. TakeLineAt cuts such a line as it would cut the whole
// one. Gives the new size.
std::size_t ShortenOverlongLines(unsigned char* bytes, std::size_t size) {
  constexpr std::size_t kKept = kMaxShortLength + 1;
  std::size_t start = 0;
  while (start < size) {
    const std::size_t end =
        static_cast<std::size_t>(std::find_if(bytes + start, bytes + size, EndsLine) - bytes);
    if (end - start > kKept) {
      unsigned char* const rest = bytes + start + kMaxShortLength;
      const unsigned char* const other =
          std::find_if(rest, bytes + end, [](unsigned char c) { return c != kSpace; });
      *rest = other != bytes + end ? *other : kSpace;
      std::memmove(rest + 1, bytes + end, size - end);
      size -= end - (start + kKept);
    }
    start += std::min(end - start, kKept);
    start += LineEndSize(bytes + start, size - start);
  }
  return size;
}

// Notes the Ctrl-Z at bytes[at], the bytes read behind it up to `end`, and the rest of the input,
// read to its end and dropped: into the buffer of `size` bytes from `at` on, where the block
// has no more lines, or into a few bytes on the stack where less of it is left.
platform::IoResult CountAfterCtrlZ(LineSource& source, unsigned char* bytes, std::size_t at,
                                   std::size_t end, std::size_t size) {
  const auto other = [](const unsigned char* from, const unsigned char* to) {
    return std::any_of(from, to, [](unsigned char c) { return c != kCtrlZ; });
  };
  CtrlZEnd& ctrlZ = source.ctrlZ;
  ctrlZ.found = true;
  ctrlZ.atLineStart = at > 0 && EndsLine(bytes[at - 1]);
  ctrlZ.bytesAfter = end - at - 1;
  ctrlZ.otherBytesAfter = other(bytes + at + 1, bytes + end);
  unsigned char few[256];
  const std::span<unsigned char> rest =
      size - at >= sizeof few ? std::span(bytes + at, size - at) : std::span(few);
  for (;;) {
    const platform::IoResult got = platform::Read(source.file, rest.data(), rest.size());
    if (!got || got.bytes == 0) return got;
    ctrlZ.bytesAfter += got.bytes;
    ctrlZ.otherBytesAfter = ctrlZ.otherBytesAfter || other(rest.data(), rest.data() + got.bytes);
  }
}

}  // namespace

platform::IoResult OpenLineSource(LineSource& source, std::string_view name) {
  source = LineSource{};
  return platform::OpenRead(name, source.file);
}

bool ReserveBlockBuffer(BlockBuffer& buffer, std::size_t size) {
  size = std::max(size, kLeastBlockSize);
  buffer.bytes = platform::Allocate<unsigned char>(size + kLineSlack);
  buffer.marks = platform::Allocate<MarkWord>(MarkWordsFor(size));
  buffer.size = buffer.bytes != nullptr && buffer.marks != nullptr ? size : 0;
  return buffer.size != 0;
}

platform::IoResult ReadUnmarkedBlock(LineSource& source, BlockBuffer& buffer, LineBlock& block) {
  unsigned char* const bytes = buffer.bytes.get();
  const std::size_t size = buffer.size;
  std::size_t filled = source.carriedSize;
  if (filled > 0) std::memmove(bytes, source.carried, filled);
  source.carried = nullptr;
  source.carriedSize = 0;
  for (;;) {
    while (!source.inputEnded && filled < size) {
      const platform::IoResult got = platform::Read(source.file, bytes + filled, size - filled);
      if (!got) return got;
      if (got.bytes == 0) {
        source.inputEnded = true;
        break;
      }
      if (const std::size_t ctrlZ = FindCtrlZ(bytes + filled, got.bytes); ctrlZ < got.bytes) {
        const std::size_t end = filled + got.bytes;
        filled += ctrlZ;
        source.inputEnded = true;
        if (const platform::IoResult counted = CountAfterCtrlZ(source, bytes, filled, end, size);
            !counted) {
          return counted;
        }
        break;
      }
      filled += got.bytes;
    }
    if (source.inputEnded) {
      block = LineBlock{bytes, buffer.marks.get(), filled, filled, true};
      return {};
    }
    if (const std::optional<Cut> cut = CutAtLineStarts(bytes, filled)) {
      block = LineBlock{bytes, buffer.marks.get(), cut->ownEnd, cut->viewEnd, false};
      source.carried = bytes + cut->ownEnd;
      source.carriedSize = filled - cut->ownEnd;
      return {};
    }
    filled = ShortenOverlongLines(bytes, filled);
  }
}

void MarkBlock(BlockBuffer& buffer, const LineBlock& block) {
  MarkBytes(block.bytes, block.viewEnd, buffer.marks.get());
}

platform::IoResult ReadBlock(LineSource& source, BlockBuffer& buffer, LineBlock& block) {
  const platform::IoResult read = ReadUnmarkedBlock(source, buffer, block);
  if (read) MarkBlock(buffer, block);
  return read;
}

void CloseLineSource(LineSource& source) {
  // Everything has been read: a failing close cannot change the output.
  (void)platform::Close(source.file);
}

std::size_t TakeAnyLineAt(const LineBlock& block, std::size_t start, BlockLine& line) {
  const std::size_t end = FindMarked(block.marks, start, block.viewEnd, kLineEndMarks);
  std::size_t kept = std::min(end, start + kMaxShortLength);
  line.cut = kept < end && FindUnmarked(block.marks, kept, end, kSpaceMarks) < end;
  // Most lines end in a character that is not a space.
  if (kept > start && block.bytes[kept - 1] == kSpace) {
    kept = EndOfUnmarked(block.marks, start, kept, kSpaceMarks);
  }
  line.text = {block.bytes + start, kept - start, block.marks, start};
  return end + LineEndSize(block.bytes + end, block.viewEnd - end);
}

std::size_t TakeLineHolding(const LineBlock& block, std::size_t from, std::size_t index,
                            BlockLine& line) {
  // Behind the last byte of a line end in front of it: a line holds no CR or LF.
  return TakeAnyLineAt(block, EndOfMarked(block.marks, from, index, kLineEndMarks), line);
}

}  // namespace tavo
