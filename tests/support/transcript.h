// Test support for the end-to-end tests: a run set up in a scratch directory, and the console
// text that every run shares, with the seconds of the end report masked.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "textio/console.h"

namespace tavo::testing {

/// The line end of the console and of the texts on the standard output: LF, CR LF on Windows.
inline const std::string kConsoleLineEnd{kSystemLineEnd};

/// `text` with each LF as the console's line end.
inline std::string Console(const std::string& text) {
  std::string console;
  for (const char c : text) {
    if (c == '\n') {
      console += kConsoleLineEnd;
    } else {
      console += c;
    }
  }
  return console;
}

/// The three lines in front of the "Processing" line of every run.
inline const std::string kBanner = Console("\nTAVO                   Version " TAVO_VERSION
                                           "               (C) The TAVO authors\n\n");

/// A run of the binary with `arguments`, working in `dir`.
inline BinaryRun InDir(const ScopedTempDir& dir, std::vector<std::string> arguments) {
  BinaryRun run;
  run.arguments = std::move(arguments);
  run.workingDirectory = dir.Path("");
  return run;
}

/// `transcript` with the seconds of the end report, which vary from run to run, as "S".
inline std::string MaskSeconds(const std::string& transcript) {
  return std::regex_replace(transcript, std::regex(" lines in [ 0-9]{1,}\\.[0-9]{2} seconds"),
                            " lines in S seconds");
}

}  // namespace tavo::testing
