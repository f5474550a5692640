// Every text tavo shows on the console, character for character, beside those it shares with
// tavo-view (textio/console.h).
#pragma once

#include <string_view>

#include "textio/console.h"

namespace tavo {

// 21 lines, each followed by a line end.
inline constexpr std::string_view kUsageLines[] = {
    "TAVO                                         (C) The TAVO authors",
    "",
    "",
    "Removes spaces from NG source files where needed.",
    "",
    "Right Justifies text to n columns.  Use /J:n.  n=0 for none.",
    "Right Justify Types are Available.  Use /T:n.  n=R, L, C, O.",
    "Inserts a left margin of n spaces.  Use /M:n.",
    "",
    "^X on a line means only the commands will be used, all other text will",
    "   be ignored (if there is any).",
    "^J on a line deactivates Right Justification on one line.",
    "^Tn on a line sets the Right Justification Type (n=R, L, C, O).",
    "^F turns off Right Justification until a ^O is found in the file.",
    "^SnnnJ or ^SnnnM sets the margins within the text, 0 is no margin.",
    "Only one command per line is permitted, although other text may be on the line.",
    "",
    "^ is not the Control key, it is the character '^' ([Shift][6]).",
    "",
    "Use TAVO <File In> <File Out> [Options]",
    "",
};

// The run banner is "TAVO", 19 spaces, "Version " and the release, 15 spaces and the notice.
inline constexpr std::string_view kBannerBeforeVersion = "TAVO                   Version ";
inline constexpr std::string_view kBannerBeforeNotice = "               ";
inline constexpr std::string_view kSameFileRefusal = "Cannot process a file into itself.";
inline constexpr std::string_view kProcessing = "Processing ";
inline constexpr std::string_view kInto = " into ";
inline constexpr std::string_view kCannotCreate[] = {"Unable to create ", "."};  // around the name

// The report that completes the "Processing" line: ", N lines in S seconds." and an empty line.
inline constexpr std::string_view kReportStart = ", ";
inline constexpr std::string_view kReportLines = " lines in ";
inline constexpr std::string_view kReportSeconds = " seconds.";

// The section `--help` adds behind the usage screen, each line followed by a line end.
inline constexpr std::string_view kHelpLines[] = {
    "Options, in either case, anywhere behind the two names (defaults in brackets):",
    "  /J:n   columns a justified line spans, margin included; 0 justifies none (73)",
    "  /M:n   spaces of the left margin (4)",
    "  /T:x   fill strategy: L, C, R or O (C)",
    "  /Q     quiet: only errors, the refusal and warnings on the console",
    "A - as <File In> reads standard input, as <File Out> writes standard output.",
    "tavo --version shows the version.",
    "Exit status: 0 done, 1 input not found, 2 output not created, 3 disk IO error,",
    "  4 a file into itself, 5 not enough memory, 64 a file name missing",
    "  (fewer than two parameters, or an option where <File Out> belongs).",
    "See tavo(1).",
};

}  // namespace tavo
