#include "textio/output_spool.h"

namespace tavo {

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

}  // namespace tavo
