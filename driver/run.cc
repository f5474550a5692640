#include "driver/run.h"

#include <algorithm>

#include "driver/messages.h"
#include "driver/options.h"
#include "driver/stopwatch.h"
#include "format/options.h"
#include "textio/console.h"
#include "textio/format_lines.h"
#include "textio/line_source.h"
#include "textio/platform.h"
#include "textio/warnings.h"
#include "textutil/text_to_number.h"

namespace tavo {

namespace {

// Formats the whole input on this thread, `buffer` holding one block at a time.
platform::IoResult ConvertOnOneThread(LineSource& source, BlockBuffer& buffer, LineSpool& spool,
                                      RunState& run) {
  for (;;) {
    LineBlock block;
    if (const platform::IoResult read = ReadBlock(source, buffer, block); !read) return read;
    // Output is held across blocks, until the spool is full or the input ends.
    const auto flush = [&](bool blockEnds) {
      if (blockEnds && !block.last && HasRoomForLine(spool)) return platform::IoResult{};
      return FlushSpool(spool);
    };
    LineCounts counts;
    if (const platform::IoResult formatted = FormatBlock(block, run.format, spool, counts, flush);
        !formatted) {
      return formatted;
    }
    AddCounts(run.counts, counts);
    if (block.last) return {};
  }
}

// Two names lead to one file: equal as names (two standard streams are two), or one regular file.
bool SameFile(const RunState& run) {
  const bool bothStreams =
      run.inputName == platform::kStandardStream && run.outputName == platform::kStandardStream;
  return (!bothStreams && platform::NamesEqual(run.inputName, run.outputName)) ||
         platform::SameRegularFile(run.inputName, run.outputName);
}

}  // namespace

int ConvertFile(RunState& run, std::size_t spoolBudget, int workers, std::size_t chunkBytes) {
  run.systemError = 0;
  LineSource source;
  if (const platform::IoResult opened = OpenLineSource(source, run.inputName); !opened) {
    run.systemError = opened.error;
    return kExitInputNotFound;
  }
  if (workers == kWorkersForMachine) {
    workers =
        PipelineWorkers(platform::UsableCpus(), platform::RegularFileSize(source.file), chunkBytes);
  }
  // On several threads where the memory and the threads can be had, on one otherwise.
  const PipelinePtr pipeline =
      workers > 0 ? StartPipeline(workers, spoolBudget, chunkBytes) : nullptr;
  BlockBuffer buffer;
  LineSpool spool;
  if (pipeline == nullptr) {
    if (!ReserveBlockBuffer(buffer, kReadBlockSize) || !ReserveSpool(spool, spoolBudget)) {
      CloseLineSource(source);
      return kExitNoMemory;
    }
  }
  if (const platform::IoResult created = OpenOutput(spool, run.outputName); !created) {
    run.systemError = created.error;
    CloseLineSource(source);
    return kExitCannotCreate;
  }
  run.counts = {};
  const platform::IoResult converted =
      pipeline != nullptr ? RunPipeline(*pipeline, source, spool.file, run.format, run.counts)
                          : ConvertOnOneThread(source, buffer, spool, run);
  run.ctrlZ = source.ctrlZ;
  CloseLineSource(source);
  if (!converted) {
    run.systemError = converted.error;
    AbandonOutput(spool);
    return kExitDiskIo;
  }
  if (const platform::IoResult closed = CloseOutput(spool); !closed) {
    run.systemError = closed.error;
    return kExitDiskIo;
  }
  return kExitOk;
}

int ReportError(int code, const RunState& run) {
  // The open "Processing" line is ended, and the message stands between empty lines, unless
  // the run is quiet.
  if (!run.quiet) {
    WriteConsoleLine({});
    WriteConsoleLine({});
  }
  switch (code) {
    case kExitInputNotFound:
      WriteConsoleLine({kFileNotFound[0], Outside{run.inputName}, kFileNotFound[1]});
      break;
    case kExitCannotCreate:
      WriteConsoleLine({kCannotCreate[0], Outside{run.outputName}, kCannotCreate[1]});
      break;
    case kExitNoMemory:
      WriteConsoleLine({kNotEnoughMemory});
      break;
    default:
      WriteConsoleLine({kDiskIoError});
      break;
  }
  if (code != kExitNoMemory) WriteReasonLine(run.systemError);
  if (!run.quiet) WriteConsoleLine({});
  return code;
}

int ReportNoMemory() { return ReportError(kExitNoMemory, RunState{}); }

int RunTavo(std::span<const std::string_view> parameters) {
  // Asked for as the only parameter, the usage screen and the version go to the standard
  // output, where a user who asked for them can page or capture them.
  if (parameters.size() == 1 && (parameters[0] == "--help" || parameters[0] == "--version")) {
    platform::IoResult written;
    if (parameters[0] == "--help") {
      written = WriteTextLines(kUsageLines, true);
      if (written) written = WriteTextLines(kHelpLines, true);
    } else {
      written = WriteVersion("tavo");
    }
    if (written) return kExitOk;
    RunState failed;
    failed.systemError = written.error;
    return ReportError(kExitDiskIo, failed);
  }
  // Without both names there is nothing to do: the usage screen says what is missing. An option
  // where the output name belongs is such a name forgotten (`tavo a.txt /J:60`), not a file to
  // create; a file of that name is named with its folder (`./J:60`).
  if (parameters.size() < 2 || IsOptionText(parameters[1])) {
    (void)WriteTextLines(kUsageLines, false);
    return kExitUsage;
  }
  RunState run;
  ParseOptions(parameters, run);
  if (SameFile(run)) {
    WriteConsoleLine({kSameFileRefusal});
    return kExitSameFile;
  }
  // On a terminal the "Processing" line shows at once and the report completes it; elsewhere
  // each line is written whole, so that the lines of runs side by side never mix.
  const bool showsAtOnce = !run.quiet && platform::StandardErrorIsTerminal();
  if (!run.quiet) {
    WriteConsoleLine({});
    WriteConsoleLine({kBannerBeforeVersion, kVersion, kBannerBeforeNotice, kNotice});
    WriteConsoleLine({});
  }
  StartTimer(run);
  // The "Processing" line, and behind it the report of a run that succeeds.
  ConsolePiece line[] = {kProcessing, Outside{run.inputName}, kInto, Outside{run.outputName}, ""};
  const std::span<const ConsolePiece> front(line, 4);
  if (showsAtOnce) WriteConsolePieces(front, false);
  const int status = ConvertFile(run);
  if (status != kExitOk) {
    if (!run.quiet && !showsAtOnce) WriteConsolePieces(front, false);
    return ReportError(status, run);
  }
  StopTimer(run);
  if (!run.quiet) {
    const ShortString report = RunReport(run.counts.lineCount, run.stopwatch);
    line[4] = Own{View(report)};
    WriteConsolePieces(showsAtOnce ? std::span<const ConsolePiece>(line + 4, 1)
                                   : std::span<const ConsolePiece>(line),
                       false);
  }
  WriteWarnings(run.counts, run.ctrlZ, run.notes);
  return kExitOk;
}

}  // namespace tavo
