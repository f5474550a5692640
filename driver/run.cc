#include "driver/run.h"

#include <algorithm>

#include "driver/format_lines.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/stopwatch.h"
#include "textio/line_source.h"
#include "textio/platform.h"
#include "textutil/text_to_number.h"

namespace tavo {

namespace {

using platform::kSystemLineEnd;

// The usage screen, with the `--help` section behind it when asked for.
template <std::size_t N>
bool WriteLines(const std::string_view (&lines)[N], bool toStandardOutput) {
  std::string_view text[2 * N];
  for (std::size_t i = 0; i < N; ++i) {
    text[2 * i] = lines[i];
    text[2 * i + 1] = kSystemLineEnd;
  }
  if (toStandardOutput) return platform::WriteStandardOutput(text);
  platform::WriteConsole(text);
  return true;
}

// Formats the whole input on this thread, `buffer` holding one block at a time. On a failure
// `systemError` gets the system's code for it.
bool ConvertOnOneThread(LineSource& source, std::span<unsigned char> buffer, LineSpool& spool,
                        RunState& run) {
  for (;;) {
    LineBlock block;
    if (!ReadBlock(source, buffer, block)) {
      run.systemError = platform::LastError();
      return false;
    }
    // Output is held across blocks, until the spool is full or the input ends.
    const auto flush = [&](bool blockEnds) {
      if ((blockEnds && !block.last && HasRoomForLine(spool)) || FlushSpool(spool)) return true;
      run.systemError = platform::LastError();
      return false;
    };
    LineCounts counts;
    if (!FormatBlock(block, run.format, spool, counts, flush)) return false;
    AddCounts(run.counts, counts);
    if (block.last) return true;
  }
}

// The warnings of a run that succeeded, each a line of its own.
void WriteWarnings(const RunState& run) {
  if (run.counts.cutLines > 0) {
    platform::WriteConsoleLine({kCutLines, View(NumberToText(run.counts.cutLines)), kCutFirst,
                                View(NumberToText(run.counts.firstCutLine)), kCutEnd});
  }
  // A Ctrl-Z that marks the end of a file, or one padded with more, leaves nothing out.
  if (run.ctrlZ.found && run.ctrlZ.otherBytesAfter) {
    const std::uint64_t line = run.counts.lineCount + (run.ctrlZ.atLineStart ? 1 : 0);
    platform::WriteConsoleLine({kCtrlZLine, View(NumberToText(line)), kCtrlZBytes,
                                View(NumberToText(run.ctrlZ.bytesAfter)), kCtrlZEnd});
  }
  const OptionNotes& notes = run.notes;
  if (notes.notUnderstood.length > 0) {
    platform::WriteConsoleLine({kNotUnderstood, View(notes.notUnderstood), kNotUnderstoodEnd});
  }
  if (notes.widthRejected) {
    platform::WriteConsoleLine(
        {kWidthKey, kRejectedValue, View(notes.widthValue), kRejectedValueEnd});
  }
  if (notes.marginRejected) {
    platform::WriteConsoleLine(
        {kMarginKey, kRejectedValue, View(notes.marginValue), kRejectedValueEnd});
  }
}

// Two names lead to one file: equal as names (two "-" are two streams), or one regular file.
bool SameFile(const RunState& run) {
  const bool bothStreams = run.inputName == "-" && run.outputName == "-";
  return (!bothStreams && platform::NamesEqual(run.inputName, run.outputName)) ||
         platform::SameRegularFile(run.inputName, run.outputName);
}

}  // namespace

int ConvertFile(RunState& run, std::size_t spoolBudget, int workers, std::size_t chunkBytes) {
  run.systemError = 0;
  LineSource source;
  if (!OpenLineSource(source, run.inputName)) {
    run.systemError = platform::LastError();
    return kExitInputNotFound;
  }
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
    run.systemError = platform::LastError();
    CloseLineSource(source);
    return kExitCannotCreate;
  }
  run.counts = {};
  const bool converted =
      pipeline != nullptr
          ? RunPipeline(*pipeline, source, spool.file, run.format, run.counts, run.systemError)
          : ConvertOnOneThread(source, {block.get(), kReadBlockSize}, spool, run);
  run.ctrlZ = source.ctrlZ;
  CloseLineSource(source);
  if (!converted) {
    AbandonOutput(spool);
    return kExitDiskIo;
  }
  if (!CloseOutput(spool)) {
    run.systemError = platform::LastError();
    return kExitDiskIo;
  }
  return kExitOk;
}

int ReportError(int code, const RunState& run) {
  // The open "Processing" line is ended, and the message stands between empty lines, unless
  // the run is quiet.
  if (!run.quiet) {
    platform::WriteConsoleLine({});
    platform::WriteConsoleLine({});
  }
  switch (code) {
    case kExitInputNotFound:
      platform::WriteConsoleLine({kFileNotFound[0], run.inputName, kFileNotFound[1]});
      break;
    case kExitCannotCreate:
      platform::WriteConsoleLine({kCannotCreate[0], run.outputName, kCannotCreate[1]});
      break;
    case kExitNoMemory:
      platform::WriteConsoleLine({kNotEnoughMemory});
      break;
    default:
      platform::WriteConsoleLine({kDiskIoError});
      break;
  }
  if (code != kExitNoMemory && run.systemError != 0) {
    platform::WriteConsoleLine({View(platform::ReasonFor(run.systemError))});
  }
  if (!run.quiet) platform::WriteConsoleLine({});
  return code;
}

int ReportNoMemory() { return ReportError(kExitNoMemory, RunState{}); }

int RunTavo(std::span<const std::string_view> parameters) {
  // Asked for as the only parameter, the usage screen and the version go to the standard
  // output, where a user who asked for them can page or capture them.
  if (parameters.size() == 1 && (parameters[0] == "--help" || parameters[0] == "--version")) {
    bool written = false;
    if (parameters[0] == "--help") {
      written = WriteLines(kUsageLines, true) && WriteLines(kHelpLines, true);
    } else {
      const std::string_view version[] = {"tavo ", kVersion, kSystemLineEnd, kNotice,
                                          kSystemLineEnd};
      written = platform::WriteStandardOutput(version);
    }
    if (written) return kExitOk;
    RunState failed;
    failed.systemError = platform::LastError();
    return ReportError(kExitDiskIo, failed);
  }
  // Without both names there is nothing to do: the usage screen says what is missing. An option
  // where the output name belongs is such a name forgotten (`tavo a.txt /J:60`), not a file to
  // create; a file of that name is named with its folder (`./J:60`).
  if (parameters.size() < 2 || IsOptionText(parameters[1])) {
    (void)WriteLines(kUsageLines, false);
    return kExitUsage;
  }
  RunState run;
  ParseOptions(parameters, run);
  if (SameFile(run)) {
    platform::WriteConsoleLine({kSameFileRefusal});
    return kExitSameFile;
  }
  // On a terminal the "Processing" line shows at once and the report completes it; elsewhere
  // each line is written whole, so that the lines of runs side by side never mix.
  const bool showsAtOnce = !run.quiet && platform::StandardErrorIsTerminal();
  if (!run.quiet) {
    platform::WriteConsoleLine({});
    platform::WriteConsoleLine({kBannerBeforeVersion, kVersion, kBannerBeforeNotice, kNotice});
    platform::WriteConsoleLine({});
  }
  StartTimer(run);
  // The "Processing" line, and behind it the report of a run that succeeds.
  std::string_view line[] = {kProcessing, run.inputName, kInto, run.outputName, {}};
  const std::span<const std::string_view> front(line, 4);
  if (showsAtOnce) platform::WriteConsole(front);
  const int status = ConvertFile(run);
  if (status != kExitOk) {
    if (!run.quiet && !showsAtOnce) platform::WriteConsole(front);
    return ReportError(status, run);
  }
  StopTimer(run);
  if (!run.quiet) {
    const ShortString report = RunReport(run.counts.lineCount, run.stopwatch);
    line[4] = View(report);
    platform::WriteConsole(showsAtOnce ? std::span<const std::string_view>(line + 4, 1)
                                       : std::span<const std::string_view>(line));
  }
  WriteWarnings(run);
  return kExitOk;
}

}  // namespace tavo
