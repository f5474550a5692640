// FormatState: the formatting settings of a run, set from the command line and changed line by
// line by the embedded commands.
#pragma once

#include <cstdint>

#include "textutil/justify.h"

namespace tavo {

inline constexpr std::uint8_t kDefaultWidth = 73;
inline constexpr std::uint8_t kDefaultMargin = 4;
inline constexpr JustifyType kDefaultJustifyType = JustifyType::C;

struct FormatState {
  std::uint8_t width = kDefaultWidth;    // columns a justified line spans, margin included; 0: none
  std::uint8_t margin = kDefaultMargin;  // spaces in front of every non-empty ordinary line
  JustifyType justifyType = kDefaultJustifyType;
  bool justifyOn = true;       // cleared by ^F, set by ^O
  bool lineNoJustify = false;  // the current line carries ^J
  bool commandOnly = false;    // the current line carries ^X: it yields no output line
};

}  // namespace tavo
