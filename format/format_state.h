// FormatState: the formatting settings carried from line to line, set from the command line and
// changed by the embedded commands of each line from that line on.
#pragma once

#include <cstdint>

#include "textutil/justify.h"

namespace tavo {

inline constexpr std::uint8_t kDefaultWidth = 73;
inline constexpr std::uint8_t kDefaultMargin = 4;
inline constexpr JustifyType kDefaultJustifyType = JustifyType::C;

/// The largest value of an 8-bit setting; option and ^S values outside 0 to this are passed over.
inline constexpr std::int32_t kMaxSetting = 255;

struct FormatState {
  std::uint8_t width = kDefaultWidth;    // columns a justified line spans, margin included; 0: none
  std::uint8_t margin = kDefaultMargin;  // spaces in front of every non-empty ordinary line
  JustifyType justifyType = kDefaultJustifyType;
  bool justifyOn = true;  // cleared by ^F, set by ^O

  friend bool operator==(const FormatState&, const FormatState&) = default;
};

}  // namespace tavo
