#include "view/view_run.h"

#include <cstring>
#include <new>
#include <string_view>

#include "driver/messages.h"
#include "driver/run.h"
#include "textio/platform.h"
#include "view/view_options.h"

namespace tavo {

namespace {

// The title of a page made from the standard input.
constexpr std::string_view kStandardInputTitle = "standard input";

// Built without the heap: this also reports that memory ran out.
void WriteMessage(std::string_view message) {
  platform::WriteConsole(message);
  platform::WriteConsole(platform::kSystemLineEnd);
}

bool FlushOutput(ViewOutput& output) {
  const std::size_t used = output.used;
  output.used = 0;
  return used == 0 || platform::WriteStandardOutput(std::string_view(output.storage.get(), used));
}

bool Append(ViewOutput& output, std::string_view text) {
  if (text.size() > kViewBufferSize - output.used && !FlushOutput(output)) return false;
  if (text.size() > kViewBufferSize) return platform::WriteStandardOutput(text);
  std::memcpy(output.storage.get() + output.used, text.data(), text.size());
  output.used += text.size();
  return true;
}

ViewFormat FormatFor(const ViewOptions& options, bool terminal) {
  if (options.html) return ViewFormat::kHtml;
  switch (options.colour) {
    case ColourMode::kAlways:
      // A console that cannot take SGR sequences still gets them: they were asked for.
      if (terminal) (void)platform::EnableTerminalSequences();
      return ViewFormat::kTerminal;
    case ColourMode::kAuto:
      return terminal && platform::EnableTerminalSequences() ? ViewFormat::kTerminal
                                                             : ViewFormat::kPlain;
    case ColourMode::kNever:
      break;
  }
  return ViewFormat::kPlain;
}

int ShowFile(const ViewOptions& options) {
  InputReader reader;
  if (!OpenInput(reader, options.inputName)) {
    const std::string reason = platform::LastFailureReason();
    WriteMessage("File " + options.inputName + " not found.");
    WriteMessage(reason);
    return kExitInputNotFound;
  }
  ViewOutput output;
  output.storage.reset(new (std::nothrow) char[kViewBufferSize]);
  if (output.storage == nullptr || !ReserveInput(reader)) {
    CloseInput(reader);
    WriteMessage(kNotEnoughMemory);
    return kExitNoMemory;
  }
  const bool terminal = platform::StandardOutputIsTerminal();
  output.flushEachLine = terminal;
  ViewSettings settings;
  settings.format = FormatFor(options, terminal);
  settings.codePage = options.codePage;
  settings.textOnly = options.textOnly;
  settings.lineEnd = platform::kSystemLineEnd;
  const LineRenderer renderer = MakeLineRenderer(settings);

  const std::string_view title =
      options.inputName == "-" ? kStandardInputTitle : std::string_view(options.inputName);
  const bool html = settings.format == ViewFormat::kHtml;
  const bool shown = (!html || Append(output, HtmlPageStart(title, settings.lineEnd))) &&
                     ShowLines(reader, renderer, output) &&
                     (!html || Append(output, HtmlPageEnd(settings.lineEnd))) &&
                     FlushOutput(output);
  CloseInput(reader);
  platform::RestoreTerminal();
  if (!shown) {
    WriteMessage(kDiskIoError);
    return kExitDiskIo;
  }
  return kExitOk;
}

}  // namespace

bool ShowLines(InputReader& reader, const LineRenderer& renderer, ViewOutput& output) {
  ShortString line;
  for (;;) {
    bool atEnd = false;
    if (!InputAtEnd(reader, atEnd)) return false;
    if (atEnd) return true;
    if (!ReadTextLine(reader, line)) return false;
    if (kViewBufferSize - output.used < kLongestRenderedLine && !FlushOutput(output)) return false;
    output.used += RenderLine(renderer, line, output.storage.get() + output.used);
    if (output.flushEachLine && !FlushOutput(output)) return false;
  }
}

int RunView(const std::vector<std::string>& parameters) {
  const std::string_view lineEnd = platform::kSystemLineEnd;
  ViewOptions options;
  if (const std::string error = ParseViewOptions(parameters, options); !error.empty()) {
    WriteMessage(error);
    platform::WriteConsole(ViewUsageText(lineEnd));
    return kExitUsage;
  }
  switch (options.action) {
    case ViewAction::kShow:
      return ShowFile(options);
    case ViewAction::kHelp:
    case ViewAction::kVersion:
      break;
  }
  const std::string text = options.action == ViewAction::kHelp
                               ? ViewHelpText(lineEnd)
                               : "tavo-view " + std::string(kVersion) + std::string(lineEnd) +
                                     std::string(kNotice) + std::string(lineEnd);
  if (platform::WriteStandardOutput(text)) return kExitOk;
  WriteMessage(kDiskIoError);
  return kExitDiskIo;
}

int ReportViewNoMemory() {
  WriteMessage(kNotEnoughMemory);
  return kExitNoMemory;
}

}  // namespace tavo
