#include "textio/line_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "textutil/chars.h"
#include "textutil/simd.h"

namespace tavo {

namespace {

bool EndsLine(unsigned char byte) { return byte == kCarriageReturn || byte == kLineFeed; }

// The index of the first byte in bytes[0, size) that ends a line, or `size`. Both line-end
// bytes are control characters, below the space: a search many bytes at a time passes over
// ordinary text and stops only at the few candidates.
std::size_t FindLineEnd(const unsigned char* bytes, std::size_t size) {
  constexpr unsigned char kFirstPrintable = 0x20;
  std::size_t i = 0;
#if TAVO_SSE2
  // A byte is below the space when its unsigned minimum with 0x1F is itself.
  const __m128i lastControl = _mm_set1_epi8(kFirstPrintable - 1);
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    auto below = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block)));
    for (; below != 0; below &= below - 1) {
      const std::size_t candidate = i + static_cast<std::size_t>(std::countr_zero(below));
      if (EndsLine(bytes[candidate])) return candidate;
    }
  }
#else
  // Eight bytes at a time. The lowest flagged byte is exactly the first byte below the space;
  // flags above it may be false, so the search resumes right after each candidate.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    const std::uint64_t below = (word - kOnes * kFirstPrintable) & ~word & kHighBits;
    if (below == 0) {
      i += 8;
      continue;
    }
    const std::size_t candidate = i + static_cast<std::size_t>(std::countr_zero(below) / 8);
    if (EndsLine(bytes[candidate])) return candidate;
    i = candidate + 1;
  }
#endif
  for (; i < size; ++i) {
    if (EndsLine(bytes[i])) return i;
  }
  return size;
}

// The bytes of the line end at bytes[0]: 2 for CR LF, 1 for a lone CR or LF, 0 at the end.
std::size_t LineEndSize(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return 0;
  return bytes[0] == kCarriageReturn && size > 1 && bytes[1] == kLineFeed ? 2 : 1;
}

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
// space only when all of them are spaces. TakeLine cuts such a line as it would cut the whole
// one. Gives the new size.
std::size_t ShortenOverlongLines(unsigned char* bytes, std::size_t size) {
  constexpr std::size_t kKept = kMaxShortLength + 1;
  std::size_t start = 0;
  while (start < size) {
    const std::size_t end = start + FindLineEnd(bytes + start, size - start);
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

platform::IoResult ReadBlock(LineSource& source, std::span<unsigned char> buffer,
                             LineBlock& block) {
  unsigned char* const bytes = buffer.data();
  std::size_t filled = source.carriedSize;
  if (filled > 0) std::memmove(bytes, source.carried, filled);
  source.carried = nullptr;
  source.carriedSize = 0;
  for (;;) {
    while (!source.inputEnded && filled < buffer.size()) {
      const platform::IoResult got =
          platform::Read(source.file, bytes + filled, buffer.size() - filled);
      if (!got) return got;
      if (got.bytes == 0) {
        source.inputEnded = true;
        break;
      }
      const auto* ctrlZ =
          static_cast<const unsigned char*>(std::memchr(bytes + filled, kCtrlZ, got.bytes));
      if (ctrlZ != nullptr) {
        const std::size_t end = filled + got.bytes;
        filled = static_cast<std::size_t>(ctrlZ - bytes);
        source.inputEnded = true;
        if (const platform::IoResult counted =
                CountAfterCtrlZ(source, bytes, filled, end, buffer.size());
            !counted) {
          return counted;
        }
        break;
      }
      filled += got.bytes;
    }
    if (source.inputEnded) {
      block = LineBlock{bytes, filled, filled, true};
      return {};
    }
    if (const std::optional<Cut> cut = CutAtLineStarts(bytes, filled)) {
      block = LineBlock{bytes, cut->ownEnd, cut->viewEnd, false};
      source.carried = bytes + cut->ownEnd;
      source.carriedSize = filled - cut->ownEnd;
      return {};
    }
    filled = ShortenOverlongLines(bytes, filled);
  }
}

void CloseLineSource(LineSource& source) {
  // Everything has been read: a failing close cannot change the output.
  (void)platform::Close(source.file);
}

bool TakeLine(const LineBlock& block, std::size_t& position, ShortString& line) {
  const unsigned char* const text = block.bytes + position;
  const std::size_t left = block.viewEnd - position;
  // One search over as much as a line keeps, and one byte more to tell whether it goes on.
  std::size_t length = FindLineEnd(text, std::min(left, std::size_t{kMaxShortLength} + 1));
  const std::size_t kept = std::min(length, std::size_t{kMaxShortLength});
  bool lost = false;
  if (length > kept) {
    length = kept + FindLineEnd(text + kept, left - kept);
    lost = std::any_of(text + kept, text + length, [](unsigned char c) { return c != kSpace; });
  }
  CopyText(line.chars.data(), text, kept);
  line.length = static_cast<std::uint8_t>(kept);
  TrimRight(line, line);
  position += length + LineEndSize(text + length, left - length);
  return lost;
}

std::size_t LineStartAt(const LineBlock& block, std::size_t index, std::size_t floor) {
  while (index > floor && !EndsLine(block.bytes[index - 1])) --index;
  return index;
}

}  // namespace tavo
