#include "textio/output_spool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "textutil/simd.h"

namespace tavo {

namespace {

// How far ahead of the newest line the spool's buffer is claimed for writing: a few lines, so
// that the claim has landed when the layout gets there.
constexpr std::size_t kClaimAhead = 256;

}  // namespace

bool ReserveSpool(LineSpool& spool, std::size_t budget) {
  if (budget < kLargestSpooledLine) budget = kLargestSpooledLine;
  spool.buffer = platform::Allocate<unsigned char>(budget);
  spool.budget = spool.buffer != nullptr ? budget : 0;
  spool.used = 0;
  return spool.buffer != nullptr;
}

bool OpenOutput(LineSpool& spool, std::string_view name) {
  spool.used = 0;
  return platform::CreateWrite(name, spool.file);
}

bool HoldLine(LineSpool& spool, std::size_t length) {
  unsigned char* end = spool.buffer.get() + spool.used + length;
  end[0] = '\r';
  end[1] = '\n';
  spool.used += length + 2;
  // A spool written out on another thread is read there, and each line of it would otherwise
  // be taken back only as the layout's stores reach it.
  if (spool.budget - spool.used > kClaimAhead) PrefetchForWrite(end + kClaimAhead);
  return HasRoomForLine(spool);
}

bool FlushSpool(LineSpool& spool) {
  const std::size_t held = spool.used;
  spool.used = 0;
  return held == 0 || platform::Write(spool.file, spool.buffer.get(), held);
}

bool CloseOutput(LineSpool& spool) {
  const bool flushed = FlushSpool(spool);
  const bool closed = platform::Close(spool.file);
  return flushed && closed;
}

void AbandonOutput(LineSpool& spool) {
  spool.used = 0;
  // The run has already failed; what the file system accepted stays in the file.
  (void)platform::Close(spool.file);
}

std::size_t WriteAlignmentFor(std::size_t budget) {
  return std::min(kWriteAlignment, std::bit_floor(std::max<std::size_t>(budget / 8, 1)));
}

bool ReserveAlignedWriter(AlignedWriter& writer, std::size_t alignment) {
  writer.carry = platform::Allocate<unsigned char>(alignment);
  writer.alignment = writer.carry != nullptr ? alignment : 0;
  writer.carried = 0;
  return writer.carry != nullptr;
}

bool WriteAligned(AlignedWriter& writer, const platform::File& file,
                  std::span<const std::span<const unsigned char>> pieces, bool last) {
  std::size_t total = writer.carried;
  for (const std::span<const unsigned char> piece : pieces) total += piece.size();
  const std::size_t writeSize = last ? total : total & ~(writer.alignment - 1);
  // Less than the alignment waits: a write of any size takes all of it first.
  if (writeSize > 0) {
    std::array<std::span<const unsigned char>, kMostAlignedPieces + 1> gathered;
    std::size_t count = 0;
    if (writer.carried > 0) gathered[count++] = {writer.carry.get(), writer.carried};
    for (std::size_t i = 0, left = writeSize - writer.carried; i < pieces.size() && left > 0; ++i) {
      const std::size_t taken = std::min(pieces[i].size(), left);
      gathered[count++] = pieces[i].first(taken);
      left -= taken;
    }
    if (!platform::WriteGathered(file, {gathered.data(), count})) return false;
  }
  // The pieces' bytes from `skip` on wait: behind those that wait already when nothing was
  // written, at the front of the carry otherwise.
  std::size_t skip = writeSize > 0 ? writeSize - writer.carried : 0;
  std::size_t kept = writeSize > 0 ? 0 : writer.carried;
  for (const std::span<const unsigned char> piece : pieces) {
    if (skip >= piece.size()) {
      skip -= piece.size();
      continue;
    }
    std::memcpy(writer.carry.get() + kept, piece.data() + skip, piece.size() - skip);
    kept += piece.size() - skip;
    skip = 0;
  }
  writer.carried = kept;
  return true;
}

}  // namespace tavo
