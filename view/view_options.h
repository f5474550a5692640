// The viewer's command line: `tavo-view [OPTIONS] [FILE]`, its options in the GNU style, and the
// help text that lists them; and how the output is shown, chosen from the options, the
// environment and the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console.h"
#include "textio/platform.h"
#include "view/code_pages.h"
#include "view/render.h"

namespace tavo {

enum class ColourMode : std::uint8_t {
  kAuto,    // attributes and colours only when the standard output is a terminal
  kAlways,  // always
  kNever,   // never: plain text
};

enum class ViewAction : std::uint8_t { kShow, kHelp, kVersion };

struct ViewOptions {
  ViewAction action = ViewAction::kShow;
  std::string inputName{platform::kStandardStream};  // FILE
  ColourMode colour = ColourMode::kAuto;
  CodePage codePage = CodePage::k437;
  bool html = false;
  bool textOnly = false;
  bool trueColour = false;                               // --true-color
  bool noPager = false;                                  // --no-pager
  std::optional<std::string> formatText = std::nullopt;  // --format[=OPTIONS]: tavo's options
};

/// Reads the parameters (parameter 1 onward) in order into `options`. `--help` and `--version`
/// end the reading there. Gives no pieces, or the console line of the first usage error: an
/// unknown option, a value an option does not take, a missing value, a second FILE, the
/// parameter text it repeats as outside text, a view into `parameters`.
std::vector<ConsolePiece> ParseViewOptions(const std::vector<std::string>& parameters,
                                           ViewOptions& options);

/// The text of `--help`, each line followed by `lineEnd`.
std::string ViewHelpText(std::string_view lineEnd);

/// The lines behind a usage error's message, each followed by `lineEnd`.
std::string ViewUsageText(std::string_view lineEnd);

/// The environment variables that choose how the output is shown; each absent when not set.
struct ViewEnvironment {
  std::optional<std::string_view> tavoPager = std::nullopt;  // TAVO_PAGER
  std::optional<std::string_view> pager = std::nullopt;      // PAGER
  std::optional<std::string_view> noColor = std::nullopt;    // NO_COLOR
  std::optional<std::string_view> term = std::nullopt;       // TERM
  std::optional<std::string_view> colorTerm = std::nullopt;  // COLORTERM
};

/// The pager that a run whose output goes to a terminal writes through: TAVO_PAGER, else
/// PAGER, else less where `lessByDefault`. Empty for none: a setting that is empty or blank,
/// or cat.
std::string_view PagerCommand(const ViewEnvironment& environment, bool lessByDefault);

/// Whether attributes and colours are written as SGR sequences: `always`, or with `auto` when the
/// standard output (the terminal behind the pager) is a terminal and neither a non-empty
/// NO_COLOR nor TERM=dumb asks for plain text.
bool WritesSequences(ColourMode mode, const ViewEnvironment& environment, bool terminal);

/// Whether the sixteen colours go as 24-bit SGR: --true-color, or COLORTERM truecolor or 24bit.
bool WritesTrueColour(const ViewOptions& options, const ViewEnvironment& environment);

}  // namespace tavo
