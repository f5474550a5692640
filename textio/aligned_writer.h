// The aligned writer: writes the output of many spools as writes that each end on a large round
// offset of the output, but the last; the page cache takes such writes a large page at a time.
#pragma once

#include <cstddef>
#include <span>

#include "textio/platform.h"

namespace tavo {

/// Writes of many small pieces end on a multiple of this many bytes from the start of the output:
/// the page cache takes such writes a large page at a time, at a fraction of the cost of writes
/// that end anywhere.
inline constexpr std::size_t kWriteAlignment = 64 * 1024;

/// The most pieces one call of WriteAligned takes.
inline constexpr std::size_t kMostAlignedPieces = 16;

/// A run of writes that each end on a multiple of `alignment` bytes, but the last: the output
/// behind the last multiple waits in the carry for the next write. The carry counts in the
/// budget of the held output.
struct AlignedWriter {
  platform::Memory<unsigned char> carry;  // `alignment` bytes
  std::size_t alignment = 0;              // a power of two
  std::size_t carried = 0;                // bytes waiting at the front of the carry
};

/// The alignment a budget of held output affords: kWriteAlignment, or for a small budget the
/// power of two at or below an eighth of it.
std::size_t WriteAlignmentFor(std::size_t budget);

/// Takes the carry of `alignment` bytes, a power of two. False when the memory cannot be had.
[[nodiscard]] bool ReserveAlignedWriter(AlignedWriter& writer, std::size_t alignment);

/// Writes what waits and then the bytes of `pieces` (at most kMostAlignedPieces) in order, up to
/// the last multiple of the alignment, or all of it when `last`; the rest waits. Fails when the
/// file does not take all that is written.
[[nodiscard]] platform::IoResult WriteAligned(
    AlignedWriter& writer, const platform::File& file,
    std::span<const std::span<const unsigned char>> pieces, bool last);

}  // namespace tavo
