#include "textutil/mark_kernel.h"

#include <algorithm>
#include <cstring>

#include "textutil/chars.h"

namespace tavo::mark_kernel {

namespace portable {

void MarkBytes(const unsigned char* bytes, std::size_t size, MarkWord* marks) {
  const std::size_t words = MarkWordsFor(size);
  std::memset(marks, 0, words * sizeof *marks);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    const std::uint64_t bit = std::uint64_t{1} << (i % kMarkWordBits);
    MarkWord& word = marks[i / kMarkWordBits];
    if (c == kCarriageReturn || c == kLineFeed) word.lineEnds |= bit;
    if (c == kSpace) word.spaces |= bit;
    if (c == kCaret) word.carets |= bit;
  }
}

void MarkSpaces(const unsigned char* bytes, std::size_t size, std::size_t /*readable*/,
                MarkWord* marks) {
  std::fill_n(marks, MarkWordsFor(size), MarkWord{0, 0, 0});
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == kSpace)
      marks[i / kMarkWordBits].spaces |= std::uint64_t{1} << i % kMarkWordBits;
  }
}

}  // namespace portable

#if TAVO_SSE2
namespace sse2 {

namespace {

constexpr std::size_t kPiece = kVectorBytes;

// Marks the 64 bytes at `bytes` into `word`, four pieces of sixteen. The sixteen marks of a
// piece are stored as they come, into their two bytes of each mark word (x86 is little-endian),
// rather than shifted into place and joined.
void MarkWordOf(const unsigned char* bytes, MarkWord& word) {
  const __m128i carriageReturn = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i lineFeed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i space = _mm_set1_epi8(static_cast<char>(kSpace));
  const __m128i caret = _mm_set1_epi8(static_cast<char>(kCaret));
  for (std::size_t piece = 0; piece < kMarkWordBits / kPiece; ++piece) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + piece * kPiece));
    const auto put = [&](std::uint64_t& marks, __m128i equal) {
      const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(equal));
      std::memcpy(reinterpret_cast<unsigned char*>(&marks) + piece * sizeof bits, &bits,
                  sizeof bits);
    };
    put(word.lineEnds,
        _mm_or_si128(_mm_cmpeq_epi8(block, carriageReturn), _mm_cmpeq_epi8(block, lineFeed)));
    put(word.spaces, _mm_cmpeq_epi8(block, space));
    put(word.carets, _mm_cmpeq_epi8(block, caret));
  }
}

}  // namespace

// Whole words first; the rest of fewer than 64 bytes from a copy whose other bytes are zero,
// which is no byte that is marked.
void MarkBytes(const unsigned char* bytes, std::size_t size, MarkWord* marks) {
  std::size_t word = 0;
  for (; (word + 1) * kMarkWordBits <= size; ++word) {
    MarkWordOf(bytes + word * kMarkWordBits, marks[word]);
  }
  const std::size_t rest = size - word * kMarkWordBits;
  unsigned char copy[kMarkWordBits] = {};
  if (rest > 0) std::memcpy(copy, bytes + word * kMarkWordBits, rest);
  MarkWordOf(copy, marks[word]);
  for (++word; word < MarkWordsFor(size); ++word) marks[word] = MarkWord{0, 0, 0};
}

void MarkSpaces(const unsigned char* bytes, std::size_t size, std::size_t readable,
                MarkWord* marks) {
  const __m128i space = _mm_set1_epi8(static_cast<char>(kSpace));
  for (std::size_t word = 0; word < MarkWordsFor(size); ++word) {
    std::uint64_t spaces = 0;
    const std::size_t end = std::min(size, (word + 1) * kMarkWordBits);
    for (std::size_t at = word * kMarkWordBits; at < end; at += kPiece) {
      // A piece that would reach beyond the readable bytes is read from their last sixteen, its
      // marks shifted down into place.
      const std::size_t from = std::min(at, readable - kPiece);
      const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
      auto bits =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, space))) >> (at - from);
      if (end - at < kPiece) bits &= (1u << (end - at)) - 1;
      spaces |= std::uint64_t{bits} << at % kMarkWordBits;
    }
    marks[word] = MarkWord{0, spaces, 0};
  }
}

}  // namespace sse2
#endif

}  // namespace tavo::mark_kernel
