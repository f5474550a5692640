#include "textio/input_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "textutil/simd.h"

namespace tavo {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;

// Every byte that can end a line's text is a control character, below the space: a search for
// such bytes, many at a time, passes over ordinary text and stops at the few candidates.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool EndsText(unsigned char byte) {
  return byte == kCarriageReturn || byte == kLineFeed || byte == kCtrlZ;
}

// The index of the first byte in [0, size) that ends a line's text, or `size` when none does.
std::size_t FindTextEnd(const unsigned char* bytes, std::size_t size) {
  std::size_t i = 0;
#if TAVO_SSE2
  // Sixteen bytes at a time: a byte is below the space when its unsigned minimum with 0x1F is
  // itself.
  const __m128i lastControl = _mm_set1_epi8(kFirstPrintable - 1);
  while (i + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    auto below = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block)));
    for (; below != 0; below &= below - 1) {
      const std::size_t candidate = i + static_cast<std::size_t>(std::countr_zero(below));
      if (EndsText(bytes[candidate])) return candidate;
    }
    i += 16;
  }
#endif
  // Eight bytes at a time.
  while (i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    // The lowest flagged byte is exactly the first byte below the space; flags above it may be
    // false, so the search resumes right after each candidate that does not end the text.
    const std::uint64_t below = (word - kOnes * kFirstPrintable) & ~word & kHighBits;
    if (below == 0) {
      i += 8;
      continue;
    }
    const std::size_t candidate = i + static_cast<std::size_t>(std::countr_zero(below) / 8);
    if (EndsText(bytes[candidate])) return candidate;
    i = candidate + 1;
  }
  for (; i < size; ++i) {
    if (EndsText(bytes[i])) return i;
  }
  return size;
}

enum class Fill { kBytes, kEnd, kFailed };

// Makes at least one unread byte available, reading the next block once the last is used up.
Fill EnsureBytes(InputReader& reader) {
  if (reader.position < reader.filled) return Fill::kBytes;
  if (reader.fileAtEnd) return Fill::kEnd;
  const long got = platform::Read(reader.file, reader.storage.get(), kReadBlockSize);
  if (got < 0) return Fill::kFailed;
  reader.position = 0;
  reader.filled = static_cast<std::size_t>(got);
  if (got == 0) {
    reader.fileAtEnd = true;
    return Fill::kEnd;
  }
  return Fill::kBytes;
}

// Passes over the line end at the read position: a LF, or a CR and a LF right after it. A
// Ctrl-Z, or the end of the file, stays where it is.
bool SkipLineEnd(InputReader& reader) {
  Fill fill = EnsureBytes(reader);
  if (fill != Fill::kBytes) return fill != Fill::kFailed;
  const unsigned char end = reader.bytes[reader.position];
  if (end == kLineFeed) {
    ++reader.position;
    return true;
  }
  if (end != kCarriageReturn) return true;  // a Ctrl-Z
  ++reader.position;
  fill = EnsureBytes(reader);
  if (fill == Fill::kBytes && reader.bytes[reader.position] == kLineFeed) ++reader.position;
  return fill != Fill::kFailed;
}

}  // namespace

bool OpenInput(InputReader& reader, const std::string& name) {
  reader.file = platform::File{};
  reader.filled = reader.position = 0;
  reader.fileAtEnd = false;
  return platform::OpenRead(name, reader.file);
}

bool ReserveInput(InputReader& reader) {
  reader.storage.reset(new (std::nothrow) unsigned char[kReadBlockSize]);
  reader.bytes = reader.storage.get();
  return reader.storage != nullptr;
}

void OpenMemoryInput(InputReader& reader, const unsigned char* bytes, std::size_t size) {
  reader.file = platform::File{};
  reader.storage.reset();
  reader.bytes = bytes;
  reader.filled = size;
  reader.position = 0;
  reader.fileAtEnd = true;
}

bool ReadTextLine(InputReader& reader, ShortString& line) {
  const unsigned char* run = reader.bytes + reader.position;
  // Nearly every line lies whole in the block, its line end included: one search, one copy.
  if (reader.filled - reader.position > kMaxShortLength + 1) {
    const std::size_t taken = FindTextEnd(run, kMaxShortLength + 1);
    if (taken <= kMaxShortLength) {
      CopyText(line.chars.data(), run, taken);
      line.length = static_cast<std::uint8_t>(taken);
      reader.position += taken;
      // The line end and the byte after it are in the block: no read is needed to pass it.
      if (!SkipLineEnd(reader)) return false;
      TrimRight(line, line);
      return true;
    }
  }
  line.length = 0;
  // The line's text: up to its end, at most 255 characters, copied a run of the block at a time.
  for (;;) {
    const Fill fill = EnsureBytes(reader);
    if (fill == Fill::kFailed) return false;
    if (fill == Fill::kEnd) break;
    run = reader.bytes + reader.position;
    const std::size_t room = kMaxShortLength - line.length;
    const std::size_t window = std::min(reader.filled - reader.position, room);
    const std::size_t taken = FindTextEnd(run, window);
    std::memcpy(line.chars.data() + line.length, run, taken);
    line.length = static_cast<std::uint8_t>(line.length + taken);
    reader.position += taken;
    if (taken < window) break;  // at the line end
    if (taken == room) {
      // An overlong line: the rest of it up to the line end is skipped.
      for (;;) {
        const Fill more = EnsureBytes(reader);
        if (more == Fill::kFailed) return false;
        if (more == Fill::kEnd) break;
        const std::size_t left = reader.filled - reader.position;
        const std::size_t skipped = FindTextEnd(reader.bytes + reader.position, left);
        reader.position += skipped;
        if (skipped < left) break;
      }
      break;
    }
  }
  if (!SkipLineEnd(reader)) return false;
  TrimRight(line, line);
  return true;
}

bool InputAtEnd(InputReader& reader, bool& atEnd) {
  const Fill fill = EnsureBytes(reader);
  atEnd = fill == Fill::kEnd || (fill == Fill::kBytes && reader.bytes[reader.position] == kCtrlZ);
  return fill != Fill::kFailed;
}

bool ReadFirstLine(InputReader& reader, ShortString& nextLine) {
  return ReadTextLine(reader, nextLine);
}

bool AdvanceLine(InputReader& reader, ShortString*& currentLine, ShortString*& nextLine,
                 bool& endOfInput) {
  std::swap(currentLine, nextLine);
  bool atEnd = false;
  if (!InputAtEnd(reader, atEnd)) return false;
  if (atEnd) {
    endOfInput = true;
    nextLine->length = 0;
    return true;
  }
  return ReadTextLine(reader, *nextLine);
}

void CloseInput(InputReader& reader) {
  // Everything has been read: a failing close cannot change the output.
  (void)platform::Close(reader.file);
}

}  // namespace tavo
