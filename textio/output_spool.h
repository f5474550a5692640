// Output spool: owns the output file. Holds the finished output lines, each followed by CR LF,
// in one buffer of the spool's budget, and writes them to the file in bursts: at the end, and
// whenever less room is left than the longest line needs.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "textio/platform.h"
#include "textutil/chars.h"
#include "textutil/short_string.h"
#include "textutil/simd.h"

namespace tavo {

/// The memory the spool may hold output in: what the program once had to itself.
inline constexpr std::size_t kSpoolBudget = 655'360;
/// The room one output line takes at the most: 255 characters and CR LF.
inline constexpr std::size_t kLargestSpooledLine = kMaxShortLength + kCrLf.size();

struct LineSpool {
  platform::File file;
  platform::Memory<unsigned char> buffer;  // `budget` bytes, taken by ReserveSpool
  std::size_t budget = 0;
  std::size_t used = 0;  // bytes of held output at the front of the buffer
};

/// Takes the spool's buffer of `budget` bytes (at least kLargestSpooledLine). False when the
/// memory cannot be had.
[[nodiscard]] bool ReserveSpool(LineSpool& spool, std::size_t budget = kSpoolBudget);

/// Creates `name` or empties it; the spool starts empty. Fails when the file cannot be created.
[[nodiscard]] platform::IoResult OpenOutput(LineSpool& spool, std::string_view name);

/// Where the next line goes: room for 255 characters and kLineSlack more, directly in the spool's
/// buffer.
inline unsigned char* NextLineSlot(LineSpool& spool) { return spool.buffer.get() + spool.used; }

/// Whether the room left takes another longest line.
inline bool HasRoomForLine(const LineSpool& spool) {
  return spool.budget - spool.used >= kLargestSpooledLine;
}

/// How far ahead of the newest line the spool's buffer is claimed for writing: a few lines, so
/// that the claim has landed when the layout gets there.
inline constexpr std::size_t kClaimAhead = 256;

/// Holds the `length` characters written at NextLineSlot as the newest line and puts CR LF
/// behind them, writing nothing. True while the room left takes another longest line.
[[nodiscard]] inline bool HoldLine(LineSpool& spool, std::size_t length) {
  unsigned char* end = spool.buffer.get() + spool.used + length;
  std::memcpy(end, kCrLf.data(), kCrLf.size());
  spool.used += length + kCrLf.size();
  // A spool written out on another thread is read there, and each line of it would otherwise
  // be taken back only as the layout's stores reach it.
  if (spool.budget - spool.used > kClaimAhead) PrefetchForWrite(end + kClaimAhead);
  return HasRoomForLine(spool);
}

/// Writes every held line in order. Fails when the file does not take all of it.
[[nodiscard]] platform::IoResult FlushSpool(LineSpool& spool);

/// Writes what the spool still holds and closes the file. Fails when any of that fails; the
/// file is closed either way.
[[nodiscard]] platform::IoResult CloseOutput(LineSpool& spool);

/// After a failure: drops the held output and closes the file without writing more.
void AbandonOutput(LineSpool& spool);

}  // namespace tavo
