// The one look at the bytes of a block: a single pass marks, one bit per byte, the bytes that end
// lines (CR and LF), the spaces and the carets. Everything that needs these of a line (its end,
// its first non-space, its trailing spaces, its runs of spaces, its carets) reads them from the
// marks instead of searching the text again. MarkBytes has an SSE2 form and a portable form, the
// same in every result; TAVO_SSE2 picks the one the build uses, and the tests run both.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textutil/chars.h"
#include "textutil/simd.h"

namespace tavo {

/// The marks of 64 bytes: bit i of each word stands for byte i of them.
struct MarkWord {
  std::uint64_t lineEnds;  // CR or LF
  std::uint64_t spaces;
  std::uint64_t carets;
};

/// One of the three kinds of mark.
using MarkKind = std::uint64_t MarkWord::*;
inline constexpr MarkKind kLineEndMarks = &MarkWord::lineEnds;
inline constexpr MarkKind kSpaceMarks = &MarkWord::spaces;
inline constexpr MarkKind kCaretMarks = &MarkWord::carets;

inline constexpr std::size_t kMarkWordBits = 64;

/// The words that the marks of `size` bytes take: one for each 64 bytes begun, and two more,
/// cleared, behind them, so that the marks from any byte on, up to 64 bytes beyond the last, can
/// be read a word at a time.
constexpr std::size_t MarkWordsFor(std::size_t size) { return size / kMarkWordBits + 3; }

namespace mark_kernel {

// Every form has the same contract: marks the `size` bytes at `bytes` into the
// MarkWordsFor(size) words at `marks`, reading none beyond them; every bit that stands for no
// byte is clear.
// MarkSpaces marks the spaces alone (the other kinds clear) of the `size` bytes at `bytes`, which
// it may read up to `readable` (at least `size` and kVectorBytes) and reads no further.
namespace portable {
void MarkBytes(const unsigned char* bytes, std::size_t size, MarkWord* marks);
void MarkSpaces(const unsigned char* bytes, std::size_t size, std::size_t readable,
                MarkWord* marks);
}  // namespace portable

#if TAVO_SSE2
namespace sse2 {
void MarkBytes(const unsigned char* bytes, std::size_t size, MarkWord* marks);
void MarkSpaces(const unsigned char* bytes, std::size_t size, std::size_t readable,
                MarkWord* marks);
}  // namespace sse2
using sse2::MarkBytes;
using sse2::MarkSpaces;
#else
using portable::MarkBytes;
using portable::MarkSpaces;
#endif

}  // namespace mark_kernel

using mark_kernel::MarkBytes;

/// The marks of a short text that only its spaces are read from, as a lone line to be justified:
/// read in whole pieces from where it lies (the 255 characters of a ShortString, say) rather
/// than from a copy, and the other kinds left clear.
using mark_kernel::MarkSpaces;

/// The first Ctrl-Z among the `size` bytes at `bytes`, or `size`. The one byte that the marks
/// leave to a search of its own: a Ctrl-Z ends the input, so each read is searched for it as it
/// comes in, before the lines of a block are known and marked; the library's memchr is the
/// vector search of the system.
inline std::size_t FindCtrlZ(const unsigned char* bytes, std::size_t size) {
  const void* const found = std::memchr(bytes, kCtrlZ, size);
  return found != nullptr
             ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes)
             : size;
}

/// The 64 marks of `kind` that stand for the bytes from `at` on, byte `at` as bit 0. `at` is at
/// most 64 beyond the number of bytes marked; bits beyond them are clear.
inline std::uint64_t MarksFrom(const MarkWord* marks, std::size_t at, MarkKind kind) {
  const std::size_t word = at / kMarkWordBits;
  const unsigned shift = at % kMarkWordBits;
#if defined(__SIZEOF_INT128__)
  // The two words as one of 128 bits: a single double shift, where the compiler has one. Every
  // line is read so, several times.
  __extension__ using Pair = unsigned __int128;
  const Pair pair = static_cast<Pair>(marks[word + 1].*kind) << kMarkWordBits | marks[word].*kind;
  return static_cast<std::uint64_t>(pair >> shift);
#else
  // The next word moved up in two steps, which leave nothing of it for a shift of 0.
  return marks[word].*kind >> shift | (marks[word + 1].*kind << 1) << (kMarkWordBits - 1 - shift);
#endif
}

/// The low `count` bits (count at most 64).
constexpr std::uint64_t LowBits(std::size_t count) {
  return count >= kMarkWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

/// The first byte in [from, to) whose mark of `kind` is `marked`, or `to`.
inline std::size_t FindMark(const MarkWord* marks, std::size_t from, std::size_t to, MarkKind kind,
                            bool marked) {
  const std::uint64_t flip = marked ? 0 : ~std::uint64_t{0};
  for (std::size_t at = from; at < to; at += kMarkWordBits) {
    const std::uint64_t bits = MarksFrom(marks, at, kind) ^ flip;
    if (bits != 0) return std::min(at + static_cast<std::size_t>(std::countr_zero(bits)), to);
  }
  return to;
}

/// The first byte in [from, to) marked `kind`, or `to`.
inline std::size_t FindMarked(const MarkWord* marks, std::size_t from, std::size_t to,
                              MarkKind kind) {
  return FindMark(marks, from, to, kind, true);
}

/// The first byte in [from, to) not marked `kind`, or `to`.
inline std::size_t FindUnmarked(const MarkWord* marks, std::size_t from, std::size_t to,
                                MarkKind kind) {
  return FindMark(marks, from, to, kind, false);
}

/// The byte behind the last byte in [from, to) whose mark of `kind` is `marked`, or `from`.
inline std::size_t EndOfMark(const MarkWord* marks, std::size_t from, std::size_t to, MarkKind kind,
                             bool marked) {
  const std::uint64_t flip = marked ? 0 : ~std::uint64_t{0};
  while (to > from) {
    const std::size_t count = std::min(to - from, kMarkWordBits);
    const std::uint64_t bits = (MarksFrom(marks, to - count, kind) ^ flip) & LowBits(count);
    if (bits != 0) return to - count + kMarkWordBits - std::countl_zero(bits);
    to -= count;
  }
  return from;
}

/// The byte behind the last byte in [from, to) marked `kind`, or `from` when none is.
inline std::size_t EndOfMarked(const MarkWord* marks, std::size_t from, std::size_t to,
                               MarkKind kind) {
  return EndOfMark(marks, from, to, kind, true);
}

/// The byte behind the last byte in [from, to) not marked `kind`, or `from` when all are.
inline std::size_t EndOfUnmarked(const MarkWord* marks, std::size_t from, std::size_t to,
                                 MarkKind kind) {
  return EndOfMark(marks, from, to, kind, false);
}

/// Whether a byte in [from, to) is marked `kind`.
inline bool AnyMarked(const MarkWord* marks, std::size_t from, std::size_t to, MarkKind kind) {
  return FindMarked(marks, from, to, kind) < to;
}

/// A text and its marks: byte i of the text is mark `at + i`. The marks reach at least one byte
/// beyond the text's last.
struct MarkedText {
  const unsigned char* text = nullptr;
  std::size_t length = 0;
  const MarkWord* marks = nullptr;
  std::size_t at = 0;
};

/// `text` from `index` on, `length` bytes of it.
inline MarkedText Part(const MarkedText& text, std::size_t index, std::size_t length) {
  return {text.text + index, length, text.marks, text.at + index};
}

}  // namespace tavo
