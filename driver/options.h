// Command-line options: the two file names, the starting settings of /J: /M: /T:, /Q, and the
// option text that was passed over.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/run_state.h"
#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace tavo {

/// `parameters` are the command-line parameters from parameter 1 on, each unchanged. Sets the
/// file names (whole, as typed), width, margin, justifyType and justifyOn of `run.format`,
/// `run.quiet`, and in `run.notes` what was passed over: unknown text and values out of range.
void ParseOptions(std::span<const std::string_view> parameters, RunState& run);

/// Whether `parameter` is option text, in either case: it starts with /J:, /M: or /T:, or it is
/// /Q, alone or run together with more options behind a "/". The driver shows the usage screen
/// for one where the output name belongs, as a name forgotten, instead of creating that file.
bool IsOptionText(std::string_view parameter);

/// What a key did in the joined options: the characters it took there (from `position`, 0 when
/// it took none), and for a number key its value text and whether the setting took it.
struct OptionUse {
  int position = 0;
  int length = 0;
  ShortString value;
  bool accepted = false;
};

/// Replaces `setting` by the number behind the first `key` in `options` when it is 0 to 255.
OptionUse GetNumberOption(const ShortString& key, const ShortString& options,
                          std::uint8_t& setting);

/// Replaces `setting` by the strategy whose letter directly follows the first `key`; the key
/// takes its letter only then.
OptionUse GetTypeOption(const ShortString& key, const ShortString& options, JustifyType& setting);

}  // namespace tavo
