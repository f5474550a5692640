#include "textutil/justify_kernel.h"

#include <algorithm>
#include <cstddef>

namespace tavo {

namespace justify_kernel {

namespace portable {

// Each word is written with the run behind it, then the run's added spaces; the slack is not used.
int WriteWidened(const unsigned char* text, int length, const SpaceRuns& runs,
                 const std::uint8_t* added, int /*slack*/, unsigned char* out) {
  unsigned char* to = out;
  int from = 0;
  for (int k = 0; k < runs.count; ++k) {
    const int end = runs.bound[2 * k + 1];
    to = std::copy(text + from, text + end, to);
    to = std::fill_n(to, added[k], kSpace);
    from = end;
  }
  to = std::copy(text + from, text + length, to);
  return static_cast<int>(to - out);
}

}  // namespace portable

#if TAVO_SSE2
namespace sse2 {

namespace {

// The rest of a word or a gain longer than a piece, rare: the word's pieces behind its first,
// and the spaces again.
void WriteLongPart(const unsigned char* text, std::size_t from, std::size_t end, std::size_t gain,
                   unsigned char* moved) {
  const __m128i spaces = _mm_set1_epi8(kSpace);
  for (std::size_t i = from + kPiece; i < end; i += kPiece) {
    StorePiece(moved + i, LoadPiece(text + i));
  }
  for (std::size_t i = 0; i < gain; i += kPiece) StorePiece(moved + end + i, spaces);
}

}  // namespace

// Each run again, with the rest of any word or gain longer than a piece.
void WriteLongParts(const unsigned char* text, const SpaceRuns& runs, const std::uint8_t* added,
                    unsigned char* out) {
  const __m128i spaces = _mm_set1_epi8(kSpace);
  unsigned char* moved = out;
  std::size_t from = 0;
  for (int k = 0; k < runs.count; ++k) {
    const std::size_t end = runs.bound[2 * k + 1];
    const std::size_t gain = added[k];
    StorePiece(moved + from, LoadPiece(text + from));
    StorePiece(moved + end, spaces);
    if (((end - from) | gain) > kPiece) WriteLongPart(text, from, end, gain, moved);
    moved += gain;
    from = end;
  }
}

// WriteWidened with less than a piece of slack. Each word is moved with the run behind it, then
// the run's added spaces put behind that, both in whole pieces wherever a piece lies within the
// line behind the run, or within its slack: what a piece writes beyond its part is overwritten
// by the part that follows, and stays within both lines and their slack. The runs near the end
// are written by their exact sizes, and the last word too. `moved` is where index 0 of the line
// would go given the spaces added so far.
int WriteWidenedNearEnd(const unsigned char* text, int length, const SpaceRuns& runs,
                        const std::uint8_t* added, int slack, unsigned char* out) {
  const __m128i spaces = _mm_set1_epi8(kSpace);
  const auto size = static_cast<std::size_t>(length);
  const auto reach = static_cast<std::size_t>(length + slack);
  const std::uint8_t* const bound = runs.bound.data();
  const int count = runs.count;
  // The runs whose pieces stay within the line and its slack come first: all but the last few.
  int whole = count;
  while (whole > 0 && bound[2 * whole - 1] + std::size_t{kPiece} > reach) --whole;
  unsigned char* moved = out;
  std::size_t from = 0;
  int k = 0;
  for (; k < whole; ++k) {
    const std::size_t end = bound[2 * k + 1];
    const std::size_t gain = added[k];
    StorePiece(moved + from, LoadPiece(text + from));
    StorePiece(moved + end, spaces);
    if (((end - from) | gain) > kPiece) [[unlikely]]
      WriteLongPart(text, from, end, gain, moved);
    moved += gain;
    from = end;
  }
  for (; k < count; ++k) {
    const std::size_t end = bound[2 * k + 1];
    const std::size_t gain = added[k];
    CopyText(moved + from, text + from, end - from);
    PutSpaces(moved + end, gain);
    moved += gain;
    from = end;
  }
  CopyText(moved + from, text + from, size - from);
  return static_cast<int>(moved - out) + length;
}

}  // namespace sse2
#endif

}  // namespace justify_kernel

}  // namespace tavo
