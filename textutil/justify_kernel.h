// The two jobs of Justify that touch every character of a line: reading its runs of spaces from
// the line's marks, and writing it with each run widened. WriteWidened has an SSE2 form and a
// portable form, the same in every result; TAVO_SSE2 picks the one the build uses, and the tests
// run both where SSE2 exists.
#pragma once

#include <array>
#include <cstdint>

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

/// Lists the runs of spaces (code 32) of `line` (0 to 255 characters), from its marks.
void FindSpaceRuns(const MarkedText& line, SpaceRuns& runs);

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
int WriteWidened(const unsigned char* text, int length, const SpaceRuns& runs,
                 const std::uint8_t* added, int slack, unsigned char* out);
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
