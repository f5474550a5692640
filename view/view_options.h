// The viewer's command line: `tavo-view [OPTIONS] [FILE]`, its options in the GNU style, and the
// help text that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console.h"
#include "textio/platform.h"
#include "view/code_pages.h"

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

}  // namespace tavo
