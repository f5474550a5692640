// Command-line options: the two file names and the starting settings of /J: /M: /T:.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/run_state.h"
#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace tavo {

/// `parameters` are the command-line parameters from parameter 1 on, each unchanged. Sets the
/// file names (whole, as typed) and width, margin, justifyType and justifyOn of `run.format`.
/// Never reports anything: unknown text and values out of range are passed over.
void ParseOptions(std::span<const std::string_view> parameters, RunState& run);

/// Replaces `setting` by the number behind the first `key` in `options` when it is 0 to 255.
void GetNumberOption(const ShortString& key, const ShortString& options, std::uint8_t& setting);

/// Replaces `setting` by the strategy whose letter directly follows the first `key`.
void GetTypeOption(const ShortString& key, const ShortString& options, JustifyType& setting);

}  // namespace tavo
