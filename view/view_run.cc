#include "view/view_run.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console.h"
#include "textio/platform.h"
#include "view/view_options.h"

namespace tavo {

namespace {

// The title of a page made from the standard input.
constexpr std::string_view kStandardInputTitle = "standard input";

platform::IoResult WriteOut(std::string_view text) {
  const std::string_view pieces[] = {text};
  return platform::WriteStandardOutput(pieces);
}

platform::IoResult FlushOutput(ViewOutput& output) {
  const std::size_t used = output.used;
  output.used = 0;
  return used == 0 ? platform::IoResult{} : WriteOut(std::string_view(output.storage.get(), used));
}

platform::IoResult Append(ViewOutput& output, std::string_view text) {
  if (text.size() > kViewBufferSize - output.used) {
    if (const platform::IoResult flushed = FlushOutput(output); !flushed) return flushed;
  }
  if (text.size() > kViewBufferSize) return WriteOut(text);
  std::memcpy(output.storage.get() + output.used, text.data(), text.size());
  output.used += text.size();
  return {};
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
  LineSource source;
  if (const platform::IoResult opened = OpenLineSource(source, options.inputName); !opened) {
    WriteConsoleLine({kFileNotFound[0], Outside{options.inputName}, kFileNotFound[1]});
    WriteReasonLine(opened.error);
    return kExitInputNotFound;
  }
  ViewOutput output;
  output.storage = platform::Allocate<char>(kViewBufferSize);
  BlockBuffer buffer;
  if (output.storage == nullptr || !ReserveBlockBuffer(buffer, kReadBlockSize)) {
    CloseLineSource(source);
    WriteConsoleLine({kNotEnoughMemory});
    return kExitNoMemory;
  }
  const bool terminal = platform::StandardOutputIsTerminal();
  output.flushEachLine = terminal;
  ViewSettings settings;
  settings.format = FormatFor(options, terminal);
  settings.codePage = options.codePage;
  settings.textOnly = options.textOnly;
  settings.lineEnd = kSystemLineEnd;
  // The glyph table, 2 KiB, is kept off the stack, which a process may have little of.
  const std::unique_ptr<const LineRenderer> renderer(new LineRenderer(MakeLineRenderer(settings)));

  const std::string_view title = options.inputName == platform::kStandardStream
                                    ? kStandardInputTitle
                                    : std::string_view(options.inputName);
  const bool html = settings.format == ViewFormat::kHtml;
  platform::IoResult shown;
  if (html) shown = Append(output, HtmlPageStart(title, settings.lineEnd));
  if (shown) shown = ShowLines(source, buffer, *renderer, output);
  if (shown && html) shown = Append(output, HtmlPageEnd(settings.lineEnd));
  if (shown) shown = FlushOutput(output);
  CloseLineSource(source);
  platform::RestoreTerminal();
  if (!shown) {
    WriteConsoleLine({kDiskIoError});
    WriteReasonLine(shown.error);
    return kExitDiskIo;
  }
  return kExitOk;
}

}  // namespace

platform::IoResult ShowLines(LineSource& source, BlockBuffer& buffer,
                             const LineRenderer& renderer, ViewOutput& output) {
  for (;;) {
    LineBlock block;
    if (const platform::IoResult read = ReadBlock(source, buffer, block); !read) return read;
    // The lines tavo formats: an empty input has one, empty, which shows nothing.
    if (block.last && block.viewEnd == 0) return {};
    for (LineWalker walker = WalkLines(block);; (void)NextLine(walker)) {
      const MarkedText& text = walker.current.text;
      const std::string_view line(reinterpret_cast<const char*>(text.text), text.length);
      if (kViewBufferSize - output.used < kLongestRenderedLine) {
        if (const platform::IoResult flushed = FlushOutput(output); !flushed) return flushed;
      }
      output.used += RenderLine(renderer, line, output.storage.get() + output.used);
      if (output.flushEachLine) {
        if (const platform::IoResult flushed = FlushOutput(output); !flushed) return flushed;
      }
      if (walker.lastOwn) break;
    }
    if (block.last) return {};
  }
}

int RunView(std::span<const std::string_view> parameters) {
  const std::string_view lineEnd = kSystemLineEnd;
  ViewOptions options;
  const std::vector<std::string> words(parameters.begin(), parameters.end());
  if (const std::vector<ConsolePiece> error = ParseViewOptions(words, options); !error.empty()) {
    WriteConsolePieces(error, true);
    const std::string usage = ViewUsageText(lineEnd);
    const std::string_view pieces[] = {usage};
    platform::WriteConsole(pieces);
    return kExitUsage;
  }
  switch (options.action) {
    case ViewAction::kShow:
      return ShowFile(options);
    case ViewAction::kHelp:
    case ViewAction::kVersion:
      break;
  }
  const platform::IoResult written = options.action == ViewAction::kHelp
                                         ? WriteOut(ViewHelpText(lineEnd))
                                         : WriteVersion("tavo-view");
  if (written) return kExitOk;
  WriteConsoleLine({kDiskIoError});
  WriteReasonLine(written.error);
  return kExitDiskIo;
}

int ReportViewNoMemory() {
  WriteConsoleLine({kNotEnoughMemory});
  return kExitNoMemory;
}

}  // namespace tavo
