/*
 * Runs the viewer from parameters to exit status: parse, then either write a short text or open
 * the input, render it and write it out. Rendered lines gather in one buffer that is emptied when
 * the next line might not fit, or after each line on a terminal. Page start, lines and page end
 * pass through that same buffer, which keeps them in order. Write failures travel up as false, and
 * the outermost step turns them into a message and a status.
 */
#include "view/view_run.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/messages.h"
#include "driver/run.h"
#include "textio/platform.h"
#include "view/view_options.h"

namespace tavo {

namespace {

// The title of a page made from the standard input.
constexpr std::string_view kStandardInputTitle = "standard input";

bool WriteOut(std::string_view text) {
  const std::string_view pieces[] = {text};
  return platform::WriteStandardOutput(pieces);
}

// The count is cleared before the write, so a failed write drops the text instead of leaving it to
// be sent again. An empty buffer succeeds without a write.
bool FlushOutput(ViewOutput& output) {
  const std::size_t used = output.used;
  output.used = 0;
  return used == 0 || WriteOut(std::string_view(output.storage.get(), used));
}

// With 131,000 of the 131,072 bytes used, a text of 100 does not fit in the 72 left, so the buffer
// is flushed first. A text larger than the whole buffer is written directly; it has always passed
// that flush, so it cannot overtake earlier output.
bool Append(ViewOutput& output, std::string_view text) {
  if (text.size() > kViewBufferSize - output.used && !FlushOutput(output)) return false;
  if (text.size() > kViewBufferSize) return WriteOut(text);
  std::memcpy(output.storage.get() + output.used, text.data(), text.size());
  output.used += text.size();
  return true;
}

// HTML wins over any colour mode. In auto mode the terminal is asked to accept sequences only if
// there is one, and a refusal falls back to plain text.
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
  if (!OpenLineSource(source, options.inputName)) {
    // The error is fetched before any message is written, since further system calls could replace
    // it.
    const ShortString reason = platform::ReasonFor(platform::LastError());
    platform::WriteConsoleLine({kFileNotFound[0], options.inputName, kFileNotFound[1]});
    platform::WriteConsoleLine({View(reason)});
    return kExitInputNotFound;
  }
  ViewOutput output;
  output.storage = platform::Allocate<char>(kViewBufferSize);
  const platform::Memory<unsigned char> block = platform::Allocate<unsigned char>(kReadBlockSize);
  if (output.storage == nullptr || block == nullptr) {
    CloseLineSource(source);
    platform::WriteConsoleLine({kNotEnoughMemory});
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
  // The chain stops at the first failure, yet the input is closed and the terminal restored either
  // way. The last flush belongs here because ShowLines can return with text still in the buffer,
  // and the page end has to follow it.
  const bool shown = (!html || Append(output, HtmlPageStart(title, settings.lineEnd))) &&
                     ShowLines(source, {block.get(), kReadBlockSize}, renderer, output) &&
                     (!html || Append(output, HtmlPageEnd(settings.lineEnd))) &&
                     FlushOutput(output);
  CloseLineSource(source);
  platform::RestoreTerminal();
  if (!shown) {
    platform::WriteConsoleLine({kDiskIoError});
    return kExitDiskIo;
  }
  return kExitOk;
}

}  // namespace

bool ShowLines(LineSource& source, std::span<unsigned char> buffer, const LineRenderer& renderer,
               ViewOutput& output) {
  ShortString line;
  for (;;) {
    LineBlock block;
    if (!ReadBlock(source, buffer, block)) return false;
    // The loop has no step of its own: TakeLine moves the position on. `line` is reused for each
    // line.
    for (std::size_t position = 0; OwnLineAt(block, position);) {
      (void)TakeLine(block, position, line);
      // RenderLine gets no limit, so room for the longest possible line is secured beforehand,
      // even if the line turns out short. Dropping this check would let it write past the storage.
      if (kViewBufferSize - output.used < kLongestRenderedLine && !FlushOutput(output)) {
        return false;
      }
      output.used += RenderLine(renderer, line, output.storage.get() + output.used);
      if (output.flushEachLine && !FlushOutput(output)) return false;
    }
    // Tested after the lines are taken, so those in the final block are shown too.
    if (block.last) return true;
  }
}

int RunView(std::span<const std::string_view> parameters) {
  const std::string_view lineEnd = platform::kSystemLineEnd;
  ViewOptions options;
  const std::vector<std::string> words(parameters.begin(), parameters.end());
  // The error and usage go to the console, keeping standard output free for shown text; help and
  // version, being asked for, go to standard output.
  if (const std::string error = ParseViewOptions(words, options); !error.empty()) {
    platform::WriteConsoleLine({error});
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
  const std::string text = options.action == ViewAction::kHelp
                               ? ViewHelpText(lineEnd)
                               : "tavo-view " + std::string(kVersion) + std::string(lineEnd) +
                                     std::string(kNotice) + std::string(lineEnd);
  if (WriteOut(text)) return kExitOk;
  platform::WriteConsoleLine({kDiskIoError});
  return kExitDiskIo;
}

int ReportViewNoMemory() {
  platform::WriteConsoleLine({kNotEnoughMemory});
  return kExitNoMemory;
}

}  // namespace tavo
