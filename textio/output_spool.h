// Output spool: owns the output file. Holds the finished output lines in memory, one node per
// line sized to it, and writes them in bursts through a 128-byte buffer, each followed by CR LF:
// at the end of the input, and earlier whenever less than one largest node's worth of the
// spool's memory budget is left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/platform.h"
#include "textutil/short_string.h"

namespace tavo {

inline constexpr std::size_t kWriteBlockSize = 128;
/// The memory the spool may hold lines in: what the program once had to itself.
inline constexpr std::size_t kSpoolBudget = 655'360;

struct LineSpool {
  platform::File* file = nullptr;
  unsigned char* head = nullptr;  // the oldest held node
  unsigned char* tail = nullptr;  // the newest held node
  std::uint32_t count = 0;        // lines held
  std::size_t budget = kSpoolBudget;
  std::size_t used = 0;  // budget taken by the held nodes, each at its size rounded up to 8
  std::array<unsigned char, kWriteBlockSize> buffer{};
  std::size_t buffered = 0;  // bytes in `buffer` not yet handed to the file
};

inline constexpr std::size_t kNodeLinkSize = sizeof(unsigned char*);
inline constexpr std::size_t kAllocationGrain = 8;

/// The budget a node of a `length`-character line takes: a link, a length byte and the
/// characters, rounded up to 8 as the allocator hands memory out.
constexpr std::size_t NodeSize(std::uint8_t length) {
  const std::size_t bytes = kNodeLinkSize + 1 + length;
  return (bytes + kAllocationGrain - 1) / kAllocationGrain * kAllocationGrain;
}

/// Creates `name` or empties it; the spool starts empty with `budget` bytes for its nodes.
/// False when the file cannot be created.
[[nodiscard]] bool OpenOutput(LineSpool& spool, const std::string& name,
                              std::size_t budget = kSpoolBudget);

/// Holds `text` as the newest line; writes every held line when `endOfInput` is set or the
/// budget left is below one largest node. False when writing fails.
[[nodiscard]] bool SpoolLine(LineSpool& spool, const ShortString& text, bool endOfInput);

/// Writes every held line in order and releases each right after it is written. Stops at the
/// first failed hand-over and answers false.
[[nodiscard]] bool FlushSpool(LineSpool& spool);

/// Writes what the spool still holds, hands over the partly filled buffer and closes the file.
/// False when any of that fails; the file is closed either way.
[[nodiscard]] bool CloseOutput(LineSpool& spool);

/// After a failure: releases the held lines and closes the file without writing more.
void AbandonOutput(LineSpool& spool);

}  // namespace tavo
