// The two jobs of Justify that touch every character of a line: reading its runs of spaces from
// the line's marks, and writing it with each run widened. WriteWidened has an SSE2 form and a
// portable form, the same in every result; TAVO_SSE2 picks the one the build uses, and the tests
// run both where SSE2 exists.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textutil/mark_kernel.h"
#include "textutil/short_string.h"
#include "textutil/simd.h"

namespace tavo {

/// A line of 255 characters has at most 128 runs of spaces, every other character a space.
inline constexpr int kMaxSpaceRuns = (kMaxShortLength + 1) / 2;

/// The runs of spaces of a line, in order: run k spans the indexes bound[2k] to
/// bound[2k + 1] - 1. Between two runs, and nowhere else, lie the words, which no fill changes.
/// Bounds are listed in groups of eight: room for a group beyond the last.
struct SpaceRuns {
  int count;
  std::array<std::uint8_t, 2 * kMaxSpaceRuns + 8> bound;
};

// FindSpaceRuns' tables and steps.
namespace find_space_runs {

// Each byte of an 8-byte word: adding n times this adds n to every byte.
inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// For each byte of a word and each value of it, the indexes of its set bits within the word,
// lowest first, one to a byte of the entry (in memory order on a little-endian target). A table
// for each byte, 16 KiB in all, so that no byte's entry needs its place added: some 6
// instructions fewer a line of the 10 MB bench corpus, and no slower in the benchmarks.
inline constexpr std::array<std::array<std::uint64_t, 256>, 8> kBitIndexes = [] {
  std::array<std::array<std::uint64_t, 256>, 8> indexes{};
  for (int byte = 0; byte < 8; ++byte) {
    for (int value = 0; value < 256; ++value) {
      int found = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if ((value >> bit & 1) != 0) {
          const int place = std::endian::native == std::endian::little ? found : 7 - found;
          indexes[byte][value] |= std::uint64_t(8 * byte + bit) << (8 * place);
          ++found;
        }
      }
    }
  }
  return indexes;
}();
// For each byte value, how many bits it has set.
inline constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned value = 0; value < 256; ++value) {
    counts[value] = static_cast<std::uint8_t>(std::popcount(value));
  }
  return counts;
}();

// Appends the index of each bit set among the low 8 * `bytes` of `bits`, plus `base`, lowest
// first: each byte's from the table, all eight stored at once, and the list moved on by their
// number. So `list` needs room for eight beyond them, and no branch depends on how many there
// are. An index is at most 255, so adding the base to an entry carries into no byte.
inline std::uint8_t* ListBits(std::uint64_t bits, std::size_t bytes, std::size_t base,
                              std::uint8_t* list) {
  std::array<unsigned char, sizeof bits> each;
  std::memcpy(each.data(), &bits, sizeof bits);
  const std::uint64_t bases = base * kEachByte;
  for (std::size_t byte = 0; byte < bytes; ++byte) {
    const unsigned value = each[std::endian::native == std::endian::little ? byte : 7 - byte];
    const std::uint64_t indexes = kBitIndexes[byte][value] + bases;
    std::memcpy(list, &indexes, sizeof indexes);
    list += kBitCounts[value];
  }
  return list;
}

// Appends the bounds among the `count` (0 to 64) bytes of the line from index `at` on, whose
// marks are those from `from` on, and sets `carry` for the next word.
inline std::uint8_t* ListWord(const MarkWord* marks, std::size_t from, std::size_t at,
                              std::size_t count, std::uint64_t& carry, std::uint8_t* list) {
  const std::uint64_t spaces = MarksFrom(marks, from, kSpaceMarks) & LowBits(count);
  const std::size_t bytes = std::min<std::size_t>(count / 8 + 1, 8);
  list = ListBits(spaces ^ (spaces << 1 | carry), bytes, at, list);
  carry = spaces >> (kMarkWordBits - 1);
  return list;
}

}  // namespace find_space_runs

/// Lists the runs of spaces (code 32) of `line` (0 to 255 characters), from its marks.
///
/// A bound wherever a byte and the one in front of it differ in being a space; in front of the
/// line and beyond it nothing is. The bits of the line 64 at a time: the bound behind a run that
/// ends the line is the bit behind the line's last, or, where the line fills its last word, is
/// added at the end. Inline, so that Justify spends no call on it: some 14 instructions a line of
/// the 10 MB bench corpus, the registers and stack a call of its own saved and restored.
inline void FindSpaceRuns(const MarkedText& line, SpaceRuns& runs) {
  // The line's fields as locals: the bounds are bytes, which the compiler takes to alias them.
  const std::size_t length = line.length;
  const MarkWord* const marks = line.marks;
  const std::size_t first = line.at;
  std::uint8_t* const bound = runs.bound.data();
  std::uint8_t* list = bound;
  std::uint64_t carry = 0;  // 1 when the byte in front of the word is a space
  // Most lines lie in one word: for them, the bounds from a base of 0 and no loop: some 18
  // instructions fewer a line of the 10 MB bench corpus.
  if (length <= kMarkWordBits) [[likely]] {
    list = find_space_runs::ListWord(marks, first, 0, length, carry, list);
  } else {
    for (std::size_t at = 0; at < length; at += kMarkWordBits) {
      const std::size_t count = std::min(length - at, kMarkWordBits);
      list = find_space_runs::ListWord(marks, first + at, at, count, carry, list);
    }
  }
  if (carry != 0) *list++ = static_cast<std::uint8_t>(length);
  runs.count = static_cast<int>(static_cast<std::size_t>(list - bound) / 2);
}

namespace justify_kernel {

// Every form has the same contract:
//  WriteWidened writes to `out` the `length` characters at `text` with run k of `runs` (the
//  line's runs) widened by added[k] spaces, and answers how many it wrote: `length` plus the
//  spaces added, at most 255. `out` must not overlap `text`. It reads and writes nothing beyond
//  the two lines but the `slack` bytes behind each, which a caller whose buffers have that room
//  may pass (0 otherwise): the fast form then moves more of the line in whole pieces.

namespace portable {
int WriteWidened(const unsigned char* text, int length, const SpaceRuns& runs,
                 const std::uint8_t* added, int slack, unsigned char* out);
}  // namespace portable

#if TAVO_SSE2
namespace sse2 {

inline constexpr int kPiece = static_cast<int>(kVectorBytes);

inline __m128i LoadPiece(const unsigned char* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

inline void StorePiece(unsigned char* to, __m128i piece) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), piece);
}

// Out of line, for WriteWidened below: the runs written again where a word or a gain is longer
// than a piece, which is rare, and the whole line where there is less than a piece of slack.
void WriteLongParts(const unsigned char* text, const SpaceRuns& runs, const std::uint8_t* added,
                    unsigned char* out);
int WriteWidenedNearEnd(const unsigned char* text, int length, const SpaceRuns& runs,
                        const std::uint8_t* added, int slack, unsigned char* out);

// WriteWidened where both lines have a piece of slack: every piece lies within a line and its
// slack, the last word's too, so no run needs its exact size. Whether a word with its run, or a
// gain, is longer than a piece is tested once, after the runs, which are then written again:
// some 4 instructions a line fewer on the 10 MB bench corpus than a test a run.
inline int WriteWidenedInSlack(const unsigned char* text, std::size_t size, const SpaceRuns& runs,
                               const std::uint8_t* added, unsigned char* out) {
  const __m128i spaces = _mm_set1_epi8(kSpace);
  const std::uint8_t* const ends = runs.bound.data() + 1;
  const int count = runs.count;
  unsigned char* moved = out;
  std::size_t from = 0;
  std::size_t longest = 0;  // each word with its run, and each gain, or-ed
  for (int k = 0; k < count; ++k) {
    const std::size_t end = ends[2 * k];
    const std::size_t gain = added[k];
    StorePiece(moved + from, LoadPiece(text + from));
    StorePiece(moved + end, spaces);
    longest |= (end - from) | gain;
    moved += gain;
    from = end;
  }
  if (longest > kPiece) [[unlikely]]
    WriteLongParts(text, runs, added, out);
  for (std::size_t i = from; i < size; i += kPiece) StorePiece(moved + i, LoadPiece(text + i));
  return static_cast<int>(moved - out + static_cast<std::ptrdiff_t>(size));
}

// Inline, so that Justify writes the line without a call of its own (some 9
// instructions a line of the 10 MB bench corpus): the line layout passes a piece of slack, and no run's pieces leave it.
inline int WriteWidened(const unsigned char* text, int length, const SpaceRuns& runs,
                        const std::uint8_t* added, int slack, unsigned char* out) {
  if (slack >= kPiece) {
    return WriteWidenedInSlack(text, static_cast<std::size_t>(length), runs, added, out);
  }
  return WriteWidenedNearEnd(text, length, runs, added, slack, out);
}

}  // namespace sse2
#endif

// The forms this build uses.
#if TAVO_SSE2
using sse2::WriteWidened;
#else
using portable::WriteWidened;
#endif

}  // namespace justify_kernel

}  // namespace tavo
