/*
 * Turns the viewer's parameters into a ViewOptions, and settles from that and the environment
 * which pager runs and how colours are written. ParseViewOptions walks the parameters once,
 * writing each setting as it meets it, and an empty result lets the run go on. The help and usage
 * texts are built from fixed tables. The functions behind them keep no state and read no variables
 * themselves: the caller passes a ViewEnvironment, whose text has to outlive the command that
 * PagerCommand returns.
 */
#include "view/view_options.h"

#include <optional>
#include <utility>

namespace tavo {

namespace {

// The words GNU tools take for each colour mode.
std::optional<ColourMode> ColourModeNamed(std::string_view word) {
  if (word == "auto" || word == "tty" || word == "if-tty") return ColourMode::kAuto;
  if (word == "always" || word == "yes" || word == "force") return ColourMode::kAlways;
  if (word == "never" || word == "no" || word == "none") return ColourMode::kNever;
  // Matching is exact, so the empty word of `--color=` ends here too and becomes a usage error.
  return std::nullopt;
}

std::optional<CodePage> CodePageNamed(std::string_view word) {
  if (word == "437") return CodePage::k437;
  if (word == "850") return CodePage::k850;
  return std::nullopt;
}

// Nothing ties these lines to kHelpLines or to the names ParseViewOptions compares: a new option
// has to be entered in all three.
constexpr std::string_view kUsageLines[] = {
    "Usage: tavo-view [--color[=WHEN]] [--true-color] [--codepage=PAGE] [--text-only]",
    "                 [--html] [--format[=OPTIONS]] [--no-pager] [FILE]",
};

// Who pages when no variable names a pager, and the pager that is none.
constexpr std::string_view kDefaultPager = "less";
// Compared with the whole setting: `cat` means no pager, while `cat -v` is run as one.
constexpr std::string_view kNoPager = "cat";

constexpr std::string_view kHelpLines[] = {
    "Usage: tavo-view [OPTIONS] [FILE]",
    "Shows an NG source file as a help viewer shows it: display codes as bold,",
    "underline, reverse and colour, taking no column, and every character from a",
    "PC code page, in UTF-8. Reads FILE, or the standard input when FILE is - or",
    "missing, and writes the standard output.",
    "",
    "  --color[=WHEN]     show attributes and colours as SGR sequences: WHEN is",
    "                     auto (the default: only when the standard output is a",
    "                     terminal, NO_COLOR is empty and TERM is not dumb),",
    "                     always or never; --color alone is always",
    "  --true-color       write the 16 colours as 24-bit SGR in the page's RGB",
    "                     (also when COLORTERM is truecolor or 24bit)",
    "  --codepage=PAGE    the code page the file is written in: 437 (the default)",
    "                     or 850",
    "  --text-only        leave directive lines out",
    "  --html             write a standalone HTML page instead",
    "  --format[=OPTIONS] show the file as tavo formats it with OPTIONS, such as",
    "                     --format='/J:60 /T:L' (tavo's defaults without them)",
    "  --no-pager         write to the terminal, not through the pager",
    "  --help             show this text and exit",
    "  --version          show the version and exit",
    "",
    "On a terminal the output goes through TAVO_PAGER, else PAGER, else less,",
    "with LESS=FRX when LESS is not set; an empty setting or cat means none.",
    "",
    "Exit status: 0 shown, or the pager quit; 1 FILE cannot be opened; 3 reading",
    "or writing failed; 5 not enough memory; 64 a usage error.",
};

}  // namespace

// A later option overwrites an earlier one of the same kind. On an error `options` keeps what was
// read before it.
std::vector<ConsolePiece> ParseViewOptions(const std::vector<std::string>& parameters,
                                           ViewOptions& options) {
  // inputName starts out as the standard input, so its value cannot tell whether a FILE was given:
  // `- -` is an error as well.
  bool fileGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string& parameter = parameters[i];
    const std::string_view word = parameter;
    // Tested before the options, since a lone `-` is a FILE. An empty parameter counts as one too,
    // and so does `--html` behind `--`.
    if (optionsEnded || word == platform::kStandardStream || !word.starts_with("-")) {
      if (fileGiven) {
        return {"Only one FILE can be shown: \"", Outside{word}, "\" is a second one."};
      }
      options.inputName = parameter;
      fileGiven = true;
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    std::optional<std::string_view> value;
    // Only the first '=' splits: `--codepage=850` has it at 10, giving the name `--codepage` and
    // the value `850`. Without one, npos + 1 would wrap to 0 and make the whole word its own
    // value.
    if (equals != std::string_view::npos) value = word.substr(equals + 1);
    if (name == "--color" || name == "--colour") {
      // The next parameter is never taken as WHEN: in `--color never`, `never` is the FILE.
      const std::optional<ColourMode> mode = value ? ColourModeNamed(*value) : ColourMode::kAlways;
      if (!mode) {
        // `*value` is there to read, as a missing value has already given kAlways.
        return {Outside{name}, " takes auto, always or never, not \"", Outside{*value}, "\"."};
      }
      options.colour = *mode;
    } else if (name == "--codepage") {
      // Its value is required, so it may also come as the next parameter.
      if (!value && i + 1 < parameters.size()) value = parameters[++i];
      // Reached without a value only at the last parameter; otherwise the next one is taken even
      // if it looks like an option, so `--codepage --html` complains about `--html`.
      if (!value) return {"--codepage needs a value: 437 or 850."};
      const std::optional<CodePage> page = CodePageNamed(*value);
      if (!page) return {"--codepage takes 437 or 850, not \"", Outside{*value}, "\"."};
      options.codePage = *page;
    } else if (name == "--format") {
      // A bare `--format` stores an empty string, which still differs from the nullopt of a run
      // without formatting.
      options.formatText = std::string(value.value_or(std::string_view()));
    } else if (name == "--text-only" || name == "--html" || name == "--true-color" ||
               name == "--no-pager" || name == "--help" || name == "--version") {
      if (value) return {Outside{name}, " takes no value."};
      if (name == "--text-only") options.textOnly = true;
      if (name == "--html") options.html = true;
      if (name == "--true-color") options.trueColour = true;
      if (name == "--no-pager") options.noPager = true;
      if (name == "--help" || name == "--version") {
        options.action = name == "--help" ? ViewAction::kHelp : ViewAction::kVersion;
        // `--help --bogus` therefore shows the help, while `--bogus --help` is an error.
        return {};
      }
    } else {
      return {"Unknown option \"", Outside{word}, "\"."};
    }
  }
  return {};
}

std::string ViewHelpText(std::string_view lineEnd) {
  std::string text;
  for (const std::string_view line : kHelpLines) (text += line) += lineEnd;
  return text;
}

std::string ViewUsageText(std::string_view lineEnd) {
  std::string text;
  for (const std::string_view line : kUsageLines) (text += line) += lineEnd;
  (text += "Try tavo-view --help for more.") += lineEnd;
  return text;
}

std::string_view PagerCommand(const ViewEnvironment& environment, bool lessByDefault) {
  // Presence decides, not content: an empty TAVO_PAGER hides PAGER and so turns paging off.
  const std::optional<std::string_view> set =
      environment.tavoPager ? environment.tavoPager : environment.pager;
  if (!set) return lessByDefault ? kDefaultPager : std::string_view();
  // A command of blanks alone would run and read nothing.
  const bool blank = set->find_first_not_of(" \t") == std::string_view::npos;
  return blank || *set == kNoPager ? std::string_view() : *set;
}

bool WritesSequences(ColourMode mode, const ViewEnvironment& environment, bool terminal) {
  switch (mode) {
    case ColourMode::kAlways:
      return true;
    case ColourMode::kNever:
      return false;
    case ColourMode::kAuto:
      break;
  }
  const bool noColour = environment.noColor && !environment.noColor->empty();
  // An absent TERM compares unequal to "dumb", so it does not hold the sequences back.
  return terminal && !noColour && environment.term != "dumb";
}

bool WritesTrueColour(const ViewOptions& options, const ViewEnvironment& environment) {
  return options.trueColour || environment.colorTerm == "truecolor" ||
         environment.colorTerm == "24bit";
}

}  // namespace tavo
