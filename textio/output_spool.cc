#include "textio/output_spool.h"

#include <cstring>

#include "textutil/chars.h"
#include "textutil/justify.h"

namespace tavo {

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
