// Every text the program shows on the console, character for character.
#pragma once

#include <string_view>

namespace tavo {

inline constexpr std::string_view kLineEnd = "\r\n";

/// The release, set once for the whole build from the project's version.
inline constexpr std::string_view kVersion = TAVO_VERSION;
inline constexpr std::string_view kNotice = "(C) The TAVO authors";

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
inline constexpr std::string_view kDiskIoError = "Disk IO Error.";
inline constexpr std::string_view kNotEnoughMemory = "Not enough memory.";

}  // namespace tavo
