// The warnings after a run that formatted its input, one line for each kind of loss: lines cut
// at 255 characters, text left out behind a Ctrl-Z, and option text passed over. tavo writes
// them after its report, tavo-view --format after the file.
#pragma once

#include <string_view>

#include "format/options.h"
#include "textio/line_counts.h"

namespace tavo {

// The warnings after the run report, each a line of these pieces around the figures.
inline constexpr std::string_view kCutLines = "Lines cut at 255 characters: ";
inline constexpr std::string_view kCutFirst = " (first: line ";
inline constexpr std::string_view kCutEnd = ").";
inline constexpr std::string_view kCtrlZLine = "Input ended at a Ctrl-Z in line ";
inline constexpr std::string_view kCtrlZBytes = "; ";
inline constexpr std::string_view kCtrlZEnd = " bytes after it were left out.";
inline constexpr std::string_view kNotUnderstood = "Options not understood: ";
inline constexpr std::string_view kNotUnderstoodEnd = ".";
inline constexpr std::string_view kRejectedValue = " value ";
inline constexpr std::string_view kRejectedValueEnd = " is not a number from 0 to 255.";
inline constexpr std::string_view kWidthKey = "Option /J:";
inline constexpr std::string_view kMarginKey = "Option /M:";

/// Writes the warnings that the counts, the Ctrl-Z end and the notes call for, each a line of its
/// own on the console, in that order.
void WriteWarnings(const LineCounts& counts, const CtrlZEnd& ctrlZ, const OptionNotes& notes);

}  // namespace tavo
