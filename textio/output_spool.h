// Output spool: owns the output file. Holds the finished output lines, each followed by CR LF,
// in one buffer of the spool's budget, and writes them to the file in bursts: at the end, and
// whenever less room is left than the longest line needs. Several spools' bursts go out as
// writes that end on large round offsets of the output.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "textio/platform.h"
#include "textutil/short_string.h"

namespace tavo {

/// The memory the spool may hold output in: what the program once had to itself.
inline constexpr std::size_t kSpoolBudget = 655'360;
/// The room one output line takes at the most: 255 characters and CR LF.
inline constexpr std::size_t kLargestSpooledLine = kMaxShortLength + 2;

struct LineSpool {
  platform::File file;
  platform::Memory<unsigned char> buffer;  // `budget` bytes, taken by ReserveSpool
  std::size_t budget = 0;
  std::size_t used = 0;  // bytes of held output at the front of the buffer
};

/// Takes the spool's buffer of `budget` bytes (at least kLargestSpooledLine). False when the
/// memory cannot be had.
[[nodiscard]] bool ReserveSpool(LineSpool& spool, std::size_t budget = kSpoolBudget);

/// Creates `name` or empties it; the spool starts empty. False when the file cannot be created.
[[nodiscard]] bool OpenOutput(LineSpool& spool, std::string_view name);

/// Where the next line goes: room for 255 characters, directly in the spool's buffer.
inline unsigned char* NextLineSlot(LineSpool& spool) { return spool.buffer.get() + spool.used; }

/// Holds the `length` characters written at NextLineSlot as the newest line and puts CR LF
/// behind them, writing nothing. True while the room left takes another longest line.
[[nodiscard]] bool HoldLine(LineSpool& spool, std::size_t length);

/// Whether the room left takes another longest line.
inline bool HasRoomForLine(const LineSpool& spool) {
  return spool.budget - spool.used >= kLargestSpooledLine;
}

/// Writes every held line in order. False when the file does not take all of it.
[[nodiscard]] bool FlushSpool(LineSpool& spool);

/// Writes what the spool still holds and closes the file. False when any of that fails; the
/// file is closed either way.
[[nodiscard]] bool CloseOutput(LineSpool& spool);

/// After a failure: drops the held output and closes the file without writing more.
void AbandonOutput(LineSpool& spool);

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
/// the last multiple of the alignment, or all of it when `last`; the rest waits. False when the
/// file does not take all that is written.
[[nodiscard]] bool WriteAligned(AlignedWriter& writer, const platform::File& file,
                                std::span<const std::span<const unsigned char>> pieces, bool last);

}  // namespace tavo
