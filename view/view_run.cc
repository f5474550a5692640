#include "view/view_run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/options.h"
#include "textio/aligned_writer.h"
#include "textio/console.h"
#include "textio/format_lines.h"
#include "textio/platform.h"
#include "textio/warnings.h"
#include "view/view_options.h"

namespace tavo {

namespace {

// The title of a page made from the standard input.
constexpr std::string_view kStandardInputTitle = "standard input";

// The pager's settings for less where the user has none: quit at once when the text fits one
// screen, pass SGR sequences through, and leave the screen as it is on the way out.
constexpr std::string_view kLessVariable = "LESS";
constexpr std::string_view kLessDefault = "FRX";

// Around the pager's command when it cannot be started; the system's reason follows.
constexpr std::string_view kPagerNotStarted[] = {"Pager ", " cannot be started."};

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

// The rendered text is written once it reaches this much, in a write that ends on a round
// offset, as tavo's writes do: the page cache takes such writes a large page at a time (0.976x
// the time of --format on the bench corpus, against writes of all that was held). What the line
// that crossed it wrote beyond it waits at the front.
constexpr std::size_t kViewBurst =
    (kViewBufferSize - kLongestRenderedLine) / kWriteAlignment * kWriteAlignment;
static_assert(kViewBurst > 0);

// Writes what `output` holds when it has reached kViewBurst; all of it where each line or block
// is written as soon as it is shown. After it there is room for a rendered line.
platform::IoResult MakeRoomForLine(ViewOutput& output) {
  if (output.used < kViewBurst) return {};
  if (output.flushEachLine || output.flushEachBlock) return FlushOutput(output);
  char* const storage = output.storage.get();
  if (const platform::IoResult written = WriteOut(std::string_view(storage, kViewBurst));
      !written) {
    return written;
  }
  output.used -= kViewBurst;
  std::memmove(storage, storage + kViewBurst, output.used);
  return {};
}

// Renders `line` into `output`, writing what it holds first when it has reached the burst, and
// after the line when each line is shown as soon as it is read.
platform::IoResult ShowLine(std::string_view line, const LineRenderer& renderer,
                            ViewOutput& output) {
  if (const platform::IoResult room = MakeRoomForLine(output); !room) return room;
  output.used += RenderLine(renderer, line, output.storage.get() + output.used);
  return output.flushEachLine ? FlushOutput(output) : platform::IoResult{};
}

// Renders the block's own lines into `output`, and writes what it holds when `blockEnds` and
// each block is shown as soon as it is read. The lines are those tavo formats: an empty input
// has one, empty, which shows nothing.
platform::IoResult ShowBlock(const LineBlock& block, const LineRenderer& renderer,
                             ViewOutput& output, bool blockEnds) {
  const bool empty = block.last && block.viewEnd == 0;
  for (LineWalker walker = WalkLines(block); !empty; (void)NextLine(walker)) {
    const MarkedText& text = walker.current.text;
    const std::string_view line(reinterpret_cast<const char*>(text.text), text.length);
    if (const platform::IoResult shown = ShowLine(line, renderer, output); !shown) return shown;
    if (walker.lastOwn) break;
  }
  return blockEnds && output.flushEachBlock ? FlushOutput(output) : platform::IoResult{};
}

// Renders the lines held in `spool`, each ended by CR LF, into `output`, and writes what it holds
// when `blockEnds` as ShowBlock does.
platform::IoResult ShowHeld(LineSpool& spool, const LineRenderer& renderer, ViewOutput& output,
                            bool blockEnds) {
  std::string_view held(reinterpret_cast<const char*>(spool.buffer.get()), spool.used);
  spool.used = 0;
  while (!held.empty()) {
    if (const platform::IoResult room = MakeRoomForLine(output); !room) return room;
    // Lines up to the burst; a terminal shows each line as soon as it is read: one at a time then.
    const std::size_t room = output.flushEachLine ? kLongestRenderedLine
                                                  : kViewBurst - output.used + kLongestRenderedLine;
    const HeldRendering done =
        RenderHeldLines(renderer, held, output.storage.get() + output.used, room);
    output.used += done.written;
    held.remove_prefix(done.taken);
    if (output.flushEachLine) {
      if (const platform::IoResult flushed = FlushOutput(output); !flushed) return flushed;
    }
  }
  return blockEnds && output.flushEachBlock ? FlushOutput(output) : platform::IoResult{};
}

// The option text of --format as the words tavo would be given on its command line: split at
// blanks, as a shell splits them, so that tavo's joining of its parameters sees no blank.
std::vector<std::string_view> FormatWords(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  std::vector<std::string_view> words;
  for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;
       at = text.find_first_not_of(kBlanks, at)) {
    const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The variables that choose how the output is shown, held for the run.
struct Environment {
  platform::EnvironmentValue tavoPager = platform::ReadEnvironment("TAVO_PAGER");
  platform::EnvironmentValue pager = platform::ReadEnvironment("PAGER");
  platform::EnvironmentValue noColor = platform::ReadEnvironment("NO_COLOR");
  platform::EnvironmentValue term = platform::ReadEnvironment("TERM");
  platform::EnvironmentValue colorTerm = platform::ReadEnvironment("COLORTERM");

  ViewEnvironment View() const {
    const auto value = [](const platform::EnvironmentValue& variable) {
      return variable.set ? std::optional<std::string_view>(variable.View()) : std::nullopt;
    };
    return {value(tavoPager), value(pager), value(noColor), value(term), value(colorTerm)};
  }
};

ViewFormat FormatFor(const ViewOptions& options, const ViewEnvironment& environment,
                     bool terminal) {
  if (options.html) return ViewFormat::kHtml;
  if (!WritesSequences(options.colour, environment, terminal)) return ViewFormat::kPlain;
  // A console that cannot take SGR sequences still gets them when they were asked for.
  const bool takesSequences = !terminal || platform::EnableTerminalSequences();
  return takesSequences || options.colour == ColourMode::kAlways ? ViewFormat::kTerminal
                                                                 : ViewFormat::kPlain;
}

// Starts the pager for a run whose output goes to a terminal, unless there is none; a pager
// that cannot be started is reported, and the output goes to the terminal.
void StartPagerFor(const ViewOptions& options, const ViewEnvironment& environment,
                   platform::Pager& pager) {
  if (options.noPager) return;
  const std::string_view command = PagerCommand(environment, platform::kPagerByDefault);
  if (command.empty()) return;
  if (!platform::ReadEnvironment(kLessVariable).set) {
    (void)platform::SetEnvironment(kLessVariable, kLessDefault);
  }
  if (const platform::IoResult started = platform::StartPager(command, pager); !started) {
    WriteConsoleLine({kPagerNotStarted[0], Outside{command}, kPagerNotStarted[1]});
    WriteReasonLine(started.error);
  }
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
  // --format: the held lines.
  LineSpool held;
  const bool formatted = options.formatText.has_value();
  if (output.storage == nullptr || !ReserveBlockBuffer(buffer, kReadBlockSize) ||
      (formatted && !ReserveSpool(held, kFormatSpoolBudget))) {
    CloseLineSource(source);
    WriteConsoleLine({kNotEnoughMemory});
    return kExitNoMemory;
  }
  const Environment environment;
  const ViewEnvironment variables = environment.View();
  const bool terminal = platform::StandardOutputIsTerminal();
  ViewSettings settings;
  settings.format = FormatFor(options, variables, terminal);
  settings.codePage = options.codePage;
  settings.textOnly = options.textOnly;
  settings.trueColour = WritesTrueColour(options, variables);
  settings.lineEnd = kSystemLineEnd;
  // The glyph table, 2 KiB, is kept off the stack, which a process may have little of.
  const std::unique_ptr<const LineRenderer> renderer(new LineRenderer(MakeLineRenderer(settings)));
  // Lines typed at the terminal would go to the pager and to the input by turns: no pager then.
  const bool typedInput = source.file.borrowed && platform::StandardInputIsTerminal();
  platform::Pager pager;
  if (terminal && !typedInput) StartPagerFor(options, variables, pager);
  const bool paged = pager.running;
  output.flushEachLine = terminal && !paged;
  output.flushEachBlock = paged;

  const std::string_view title = options.inputName == platform::kStandardStream
                                     ? kStandardInputTitle
                                     : std::string_view(options.inputName);
  const bool html = settings.format == ViewFormat::kHtml;
  const RunOptions run = ParseRunOptions(FormatWords(options.formatText.value_or(std::string())));
  LineCounts counts;
  platform::IoResult shown;
  if (html) shown = Append(output, HtmlPageStart(title, settings.lineEnd));
  if (shown) {
    shown = formatted ? ShowFormatted(source, buffer, run.format, held, counts, *renderer, output)
                      : ShowLines(source, buffer, *renderer, output);
  }
  if (shown && html) shown = Append(output, HtmlPageEnd(settings.lineEnd));
  if (shown) shown = FlushOutput(output);
  CloseLineSource(source);
  // The console's lines come after the pager has given the terminal back.
  platform::ClosePager(pager);
  platform::RestoreTerminal();
  if (!shown) {
    // The user quit the pager: what is left to show is not wanted.
    if (paged && platform::IsBrokenPipe(shown.error)) return kExitOk;
    WriteConsoleLine({kDiskIoError});
    WriteReasonLine(shown.error);
    return kExitDiskIo;
  }
  if (formatted) WriteWarnings(counts, source.ctrlZ, run.notes);
  return kExitOk;
}

}  // namespace

platform::IoResult ShowLines(LineSource& source, BlockBuffer& buffer, const LineRenderer& renderer,
                             ViewOutput& output) {
  for (;;) {
    LineBlock block;
    if (const platform::IoResult read = ReadBlock(source, buffer, block); !read) return read;
    if (const platform::IoResult shown = ShowBlock(block, renderer, output, true); !shown) {
      return shown;
    }
    if (block.last) return {};
  }
}

platform::IoResult ShowFormatted(LineSource& source, BlockBuffer& buffer, FormatState format,
                                 LineSpool& spool, LineCounts& counts,
                                 const LineRenderer& renderer, ViewOutput& output) {
  counts = {};
  spool.used = 0;
  // Each line is rendered as soon as it is laid out; what they become is written as each block of
  // the input ends.
  const auto flush = [&](bool blockEnds) { return ShowHeld(spool, renderer, output, blockEnds); };
  for (;;) {
    LineBlock block;
    if (const platform::IoResult read = ReadBlock(source, buffer, block); !read) return read;
    LineCounts blockCounts;
    if (const platform::IoResult shown = FormatBlock(block, format, spool, blockCounts, flush);
        !shown) {
      return shown;
    }
    AddCounts(counts, blockCounts);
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
