#include "driver/run.h"

#include <algorithm>
#include <initializer_list>

#include "driver/format_lines.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/stopwatch.h"
#include "textio/line_source.h"
#include "textio/platform.h"

namespace tavo {

namespace {

// The console takes each line in one write, built of pieces: no message needs the heap, and
// that one also reports that memory ran out.
void WriteLine(std::initializer_list<std::string_view> pieces) {
  constexpr std::size_t kMostPieces = 8;
  std::string_view line[kMostPieces + 1];
  const std::size_t count = std::min(pieces.size(), kMostPieces);
  std::copy_n(pieces.begin(), count, line);
  line[count] = kLineEnd;
  platform::WriteConsole({line, count + 1});
}

void WriteUsageScreen(bool toStandardOutput, bool& written) {
  constexpr std::size_t kLines = std::size(kUsageLines);
  std::string_view screen[2 * kLines];
  for (std::size_t i = 0; i < kLines; ++i) {
    screen[2 * i] = kUsageLines[i];
    screen[2 * i + 1] = kLineEnd;
  }
  if (toStandardOutput) {
    written = platform::WriteStandardOutput(screen);
  } else {
    platform::WriteConsole(screen);
  }
}

// The name in capitals for the "Processing" line; as typed where no memory is left for a copy.
struct UpperName {
  explicit UpperName(std::string_view name)
      : copy(platform::Allocate<char>(name.size())), text(name) {
    if (copy == nullptr) return;
    std::transform(name.begin(), name.end(), copy.get(), [](char c) {
      return static_cast<char>(UpperChar(static_cast<unsigned char>(c)));
    });
    text = {copy.get(), name.size()};
  }
  platform::Memory<char> copy;
  std::string_view text;
};

void WriteErrorMessage(std::initializer_list<std::string_view> message) {
  WriteLine({});
  WriteLine({});
  WriteLine(message);
  WriteLine({});
}

// Formats the whole input on this thread, `buffer` holding one block at a time.
bool ConvertOnOneThread(LineSource& source, std::span<unsigned char> buffer, LineSpool& spool,
                        RunState& run) {
  for (;;) {
    LineBlock block;
    if (!ReadBlock(source, buffer, block)) return false;
    // Output is held across blocks, until the spool is full or the input ends.
    const auto flush = [&](bool blockEnds) {
      return (blockEnds && !block.last && HasRoomForLine(spool)) || FlushSpool(spool);
    };
    if (!FormatBlock(block, run.format, spool, run.lineCount, flush)) return false;
    if (block.last) return true;
  }
}

}  // namespace

bool NamesEqualIgnoringCase(std::string_view first, std::string_view second) {
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](unsigned char a, unsigned char b) { return UpperChar(a) == UpperChar(b); });
}

int ConvertFile(RunState& run, std::size_t spoolBudget, int workers, std::size_t chunkBytes) {
  LineSource source;
  if (!OpenLineSource(source, run.inputName)) return kExitInputNotFound;
  if (workers == kWorkersForMachine) {
    workers =
        PipelineWorkers(platform::UsableCpus(), platform::RegularFileSize(source.file), chunkBytes);
  }
  // On several threads where the memory and the threads can be had, on one otherwise.
  const PipelinePtr pipeline =
      workers > 0 ? StartPipeline(workers, spoolBudget, chunkBytes) : nullptr;
  platform::Memory<unsigned char> block;
  LineSpool spool;
  if (pipeline == nullptr) {
    block = platform::Allocate<unsigned char>(kReadBlockSize);
    if (block == nullptr || !ReserveSpool(spool, spoolBudget)) {
      CloseLineSource(source);
      return kExitNoMemory;
    }
  }
  if (!OpenOutput(spool, run.outputName)) {
    CloseLineSource(source);
    return kExitCannotCreate;
  }
  run.lineCount = 0;
  const bool converted =
      pipeline != nullptr ? RunPipeline(*pipeline, source, spool.file, run.format, run.lineCount)
                          : ConvertOnOneThread(source, {block.get(), kReadBlockSize}, spool, run);
  CloseLineSource(source);
  if (!converted) {
    AbandonOutput(spool);
    return kExitDiskIo;
  }
  return CloseOutput(spool) ? kExitOk : kExitDiskIo;
}

int ReportError(int code, const RunState& run) {
  switch (code) {
    case kExitInputNotFound:
      WriteErrorMessage({"File ", run.inputName, " not found."});
      break;
    case kExitCannotCreate:
      WriteErrorMessage({"Unable to create ", run.outputName, "."});
      break;
    case kExitNoMemory:
      WriteErrorMessage({kNotEnoughMemory});
      break;
    default:
      WriteErrorMessage({kDiskIoError});
      break;
  }
  return code;
}

int ReportNoMemory() {
  WriteErrorMessage({kNotEnoughMemory});
  return kExitNoMemory;
}

int RunTavo(std::span<const std::string_view> parameters) {
  // Asked for as the only parameter, the usage screen and the version go to the standard
  // output, where a user who asked for them can page or capture them.
  if (parameters.size() == 1 && (parameters[0] == "--help" || parameters[0] == "--version")) {
    bool written = false;
    if (parameters[0] == "--help") {
      WriteUsageScreen(true, written);
    } else {
      const std::string_view version[] = {"tavo ", kVersion, kLineEnd, kNotice, kLineEnd};
      written = platform::WriteStandardOutput(version);
    }
    if (written) return kExitOk;
    WriteErrorMessage({kDiskIoError});
    return kExitDiskIo;
  }
  if (parameters.size() < 2) {
    bool written = false;
    WriteUsageScreen(false, written);
    return kExitOk;
  }
  RunState run;
  ParseOptions(parameters, run);
  if (NamesEqualIgnoringCase(run.inputName, run.outputName) ||
      platform::SameRegularFile(run.inputName, run.outputName)) {
    WriteLine({kSameFileRefusal});
    return kExitSameFile;
  }
  WriteLine({});
  WriteLine({kBannerBeforeVersion, kVersion, kBannerBeforeNotice, kNotice});
  WriteLine({});
  StartTimer(run);
  {
    const UpperName input(run.inputName);
    const UpperName output(run.outputName);
    const std::string_view processing[] = {kProcessing, input.text, kInto, output.text};
    platform::WriteConsole(processing);
  }
  const int status = ConvertFile(run);
  if (status != kExitOk) return ReportError(status, run);
  StopTimer(run);
  WriteRunReport(run);
  return kExitOk;
}

}  // namespace tavo
