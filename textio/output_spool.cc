#include "textio/output_spool.h"

#include <cstring>

#include "textutil/chars.h"
#include "textutil/justify.h"
#include "textutil/simd.h"

namespace tavo {

namespace {

// How far ahead of the newest line the spool's buffer is claimed for writing: a few lines, so
// that the claim has landed when the layout gets there.
constexpr std::size_t kClaimAhead = 256;

}  // namespace

bool ReserveSpool(LineSpool& spool, std::size_t budget) {
  if (budget < kLargestSpooledLine) budget = kLargestSpooledLine;
  // Room behind the last line for the layout to move whole pieces (kLineSlack).
  spool.buffer = platform::Allocate<unsigned char>(budget + kLineSlack);
  spool.budget = spool.buffer != nullptr ? budget : 0;
  spool.used = 0;
  return spool.buffer != nullptr;
}

platform::IoResult OpenOutput(LineSpool& spool, std::string_view name) {
  spool.used = 0;
  return platform::CreateWrite(name, spool.file);
}

bool HoldLine(LineSpool& spool, std::size_t length) {
  unsigned char* end = spool.buffer.get() + spool.used + length;
  std::memcpy(end, kCrLf.data(), kCrLf.size());
  spool.used += length + kCrLf.size();
  // A spool written out on another thread is read there, and each line of it would otherwise
  // be taken back only as the layout's stores reach it.
  if (spool.budget - spool.used > kClaimAhead) PrefetchForWrite(end + kClaimAhead);
  return HasRoomForLine(spool);
}

platform::IoResult FlushSpool(LineSpool& spool) {
  const std::size_t held = spool.used;
  spool.used = 0;
  return held == 0 ? platform::IoResult{} : platform::Write(spool.file, spool.buffer.get(), held);
}

platform::IoResult CloseOutput(LineSpool& spool) {
  const platform::IoResult flushed = FlushSpool(spool);
  const platform::IoResult closed = platform::Close(spool.file);
  return flushed ? closed : flushed;
}

void AbandonOutput(LineSpool& spool) {
  spool.used = 0;
  // The run has already failed; what the file system accepted stays in the file.
  (void)platform::Close(spool.file);
}

}  // namespace tavo
