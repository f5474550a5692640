// The option text of a run: /J: /M: /T: set the settings it starts with, /Q asks for quiet, and
// the text that none of them took is noted for the warnings. tavo reads it from the parameters
// behind the two file names, tavo-view from --format.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "format/format_state.h"
#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace tavo {

/// Option text that was passed over, for the warnings after the run.
struct OptionNotes {
  ShortString notUnderstood;   // the joined options less every key used, with its value
  bool widthRejected = false;  // /J: had a value text that is not a number from 0 to 255
  ShortString widthValue;
  bool marginRejected = false;  // the same for /M:
  ShortString marginValue;
};

struct RunOptions {
  FormatState format;  // the settings the first line starts from
  bool quiet = false;  // /Q: only errors, the refusal and warnings on the console
  OptionNotes notes;
};

/// The options in `texts`, joined end to end into one text of at most 255 characters; letter
/// case does not matter. Only the first occurrence of each key counts.
RunOptions ParseRunOptions(std::span<const std::string_view> texts);

/// Whether `parameter` is option text, in either case: it starts with /J:, /M: or /T:, or it is
/// /Q, alone or run together with more options behind a "/". tavo shows the usage screen for one
/// where the output name belongs, as a name forgotten, instead of creating that file.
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
