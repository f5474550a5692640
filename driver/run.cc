#include "driver/run.h"

#include <algorithm>
#include <optional>

#include "driver/chunk_pipeline.h"
#include "driver/format_lines.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "driver/stopwatch.h"
#include "textio/input_reader.h"
#include "textio/platform.h"

namespace tavo {

namespace {

std::string UpperName(std::string name) {
  for (char& c : name) c = static_cast<char>(UpperChar(static_cast<unsigned char>(c)));
  return name;
}

void WriteLine(std::string_view text) { platform::WriteConsole(std::string(text) + kLineEnd); }

std::string UsageScreen() {
  std::string screen;
  for (std::string_view line : kUsageLines) (screen += line) += kLineEnd;
  return screen;
}

std::string VersionText() {
  return "tavo " + std::string(kVersion) + kLineEnd + std::string(kNotice) + kLineEnd;
}

bool ConvertLines(InputReader& reader, LineSpool& spool, RunState& run) {
  return FormatLines(reader, kNoStop, run.format, spool, run.lineCount,
                     [&](bool) { return FlushSpool(spool); });
}

void WriteErrorMessage(std::string_view message) {
  // Built without the heap: this also reports that memory ran out.
  platform::WriteConsole(kLineEnd);
  platform::WriteConsole(kLineEnd);
  platform::WriteConsole(message);
  platform::WriteConsole(kLineEnd);
  platform::WriteConsole(kLineEnd);
}

}  // namespace

bool NamesEqualIgnoringCase(const std::string& first, const std::string& second) {
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](unsigned char a, unsigned char b) { return UpperChar(a) == UpperChar(b); });
}

int ConvertFile(RunState& run, std::size_t spoolBudget, int workers, std::size_t chunkBytes) {
  InputReader reader;
  if (!OpenInput(reader, run.inputName)) return kExitInputNotFound;
  // On several threads where the machine has the cores and the memory, on one otherwise.
  const ChunkPipelinePtr pipeline =
      workers > 0 ? StartPipeline(workers, spoolBudget, chunkBytes) : nullptr;
  LineSpool spool;
  if (pipeline == nullptr && (!ReserveInput(reader) || !ReserveSpool(spool, spoolBudget))) {
    CloseInput(reader);
    return kExitNoMemory;
  }
  if (!OpenOutput(spool, run.outputName)) {
    CloseInput(reader);
    return kExitCannotCreate;
  }
  run.lineCount = 0;
  const bool converted = pipeline != nullptr ? RunPipeline(*pipeline, reader.file, spool.file,
                                                           run.format, run.lineCount)
                                             : ConvertLines(reader, spool, run);
  CloseInput(reader);
  if (!converted) {
    AbandonOutput(spool);
    return kExitDiskIo;
  }
  return CloseOutput(spool) ? kExitOk : kExitDiskIo;
}

int ReportError(int code, const RunState& run) {
  switch (code) {
    case kExitInputNotFound:
      WriteErrorMessage("File " + run.inputName + " not found.");
      break;
    case kExitCannotCreate:
      WriteErrorMessage("Unable to create " + run.outputName + ".");
      break;
    case kExitNoMemory:
      WriteErrorMessage(kNotEnoughMemory);
      break;
    default:
      WriteErrorMessage(kDiskIoError);
      break;
  }
  return code;
}

int ReportNoMemory() {
  WriteErrorMessage(kNotEnoughMemory);
  return kExitNoMemory;
}

int RunTavo(const std::vector<std::string>& parameters) {
  // Asked for as the only parameter, the usage screen and the version go to the standard
  // output, where a user who asked for them can page or capture them.
  if (parameters.size() == 1 && (parameters[0] == "--help" || parameters[0] == "--version")) {
    const std::string text = parameters[0] == "--help" ? UsageScreen() : VersionText();
    if (platform::WriteStandardOutput(text)) return kExitOk;
    WriteErrorMessage(kDiskIoError);
    return kExitDiskIo;
  }
  if (parameters.size() < 2) {
    platform::WriteConsole(UsageScreen());
    return kExitOk;
  }
  RunState run;
  ParseOptions(parameters, run);
  if (NamesEqualIgnoringCase(run.inputName, run.outputName) ||
      platform::SameRegularFile(run.inputName, run.outputName)) {
    WriteLine(kSameFileRefusal);
    return kExitSameFile;
  }
  WriteLine("");
  WriteLine(std::string(kBannerBeforeVersion) + std::string(kVersion) +
            std::string(kBannerBeforeNotice) + std::string(kNotice));
  WriteLine("");
  StartTimer(run);
  platform::WriteConsole(kProcessing + UpperName(run.inputName) + kInto +
                         UpperName(run.outputName));
  const int status = ConvertFile(run, kSpoolBudget, PipelineWorkers());
  if (status != kExitOk) return ReportError(status, run);
  StopTimer(run);
  WriteRunReport(run);
  return kExitOk;
}

}  // namespace tavo
