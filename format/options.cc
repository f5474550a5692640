/*
 * Turns option text into the settings a run starts with, plus notes on what was passed over.
 * ParseRunOptions joins and capitalises the texts, then searches the whole result once per key, so
 * the order of the keys does not matter. Each search reports the characters it took as an
 * OptionUse, and what no use covers is left as not understood. IsOptionText tests a single
 * parameter by its front, without parsing values.
 */
#include "format/options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "textutil/text_to_number.h"

namespace tavo {

namespace {

// The value text of a number key ends at the first of these.
constexpr std::string_view kValueEnds = "/ ";

// The keys, in capitals as the joined options hold them.
constexpr std::string_view kWidthOption = "/J:";
constexpr std::string_view kMarginOption = "/M:";
constexpr std::string_view kTypeOption = "/T:";
constexpr std::string_view kQuietOption = "/Q";

// `options` less the characters that the keys took.
ShortString WithoutUses(const ShortString& options, std::span<const OptionUse> uses) {
  ShortString left;
  // Positions count from 1, as in OptionUse; an int counter can pass a length of 255 and end the
  // loop.
  for (int p = 1; p <= options.length; ++p) {
    const bool taken = std::any_of(uses.begin(), uses.end(), [p](const OptionUse& use) {
      return use.length > 0 && p >= use.position && p < use.position + use.length;
    });
    if (!taken) left.chars[left.length++] = CharAt(options, p);
  }
  return left;
}

}  // namespace

OptionUse GetNumberOption(const ShortString& key, const ShortString& options,
                          std::uint8_t& setting) {
  OptionUse use;
  use.position = FindFirst(key, options);
  if (use.position == 0) return use;
  // The 1-based position becomes a 0-based offset: in "/J:60/M:5" the rest is "60/M:5", the value
  // "60" and the length taken 5.
  const std::string_view rest = View(options).substr(use.position - 1 + key.length);
  use.value = MakeShort(rest.substr(0, rest.find_first_of(kValueEnds)));
  use.length = key.length + use.value.length;
  // A value text that does not convert counts as 0, which the setting takes.
  const std::optional<std::int32_t> n = ConvertNumber(use.value);
  const std::int32_t value = n.value_or(0);
  if (value >= 0 && value <= kMaxSetting) setting = static_cast<std::uint8_t>(value);
  // Kept apart from the store above: "/J:AB" sets 0 and "/J:300" leaves the setting alone, yet
  // both are reported as rejected.
  use.accepted = n && *n >= 0 && *n <= kMaxSetting;
  return use;
}

OptionUse GetTypeOption(const ShortString& key, const ShortString& options, JustifyType& setting) {
  OptionUse use;
  const int p = FindFirst(key, options);
  if (p == 0) return use;
  const std::optional<JustifyType> type = JustifyTypeForLetter(CharAt(options, p + key.length));
  // The position is still 0 here, so a key with an unknown letter stays whole in the text not
  // understood.
  if (!type) return use;
  setting = *type;
  use.position = p;
  use.length = key.length + 1;
  use.accepted = true;
  return use;
}

RunOptions ParseRunOptions(std::span<const std::string_view> texts) {
  // Joined end to end; what passes 255 characters is cut off.
  ShortString options;
  // No separator goes in between, so "/J:6" and "0" read as "/J:60".
  for (const std::string_view text : texts) options = Concat(options, MakeShort(text));
  UpperCopy(options, options);

  RunOptions run;
  FormatState& format = run.format;
  std::array<OptionUse, 4> uses = {
      GetNumberOption(MakeShort(kWidthOption), options, format.width),
      GetNumberOption(MakeShort(kMarginOption), options, format.margin),
      GetTypeOption(MakeShort(kTypeOption), options, format.justifyType),
  };
  const ShortString quiet = MakeShort(kQuietOption);
  uses[3].position = FindFirst(quiet, options);
  uses[3].length = uses[3].position > 0 ? quiet.length : 0;
  run.quiet = uses[3].position > 0;

  OptionNotes& notes = run.notes;
  // A repeated key stays in this text, since only its first occurrence was taken.
  notes.notUnderstood = WithoutUses(options, uses);
  notes.widthRejected = uses[0].position > 0 && !uses[0].accepted;
  notes.widthValue = uses[0].value;
  notes.marginRejected = uses[1].position > 0 && !uses[1].accepted;
  notes.marginValue = uses[1].value;
  return run;
}

bool IsOptionText(std::string_view parameter) {
  ShortString upper;
  UpperCopy(MakeShort(parameter), upper);
  const std::string_view text = View(upper);
  const auto startsWith = [text](std::string_view front) { return text.starts_with(front); };
  // The equality test comes first, so the index behind /Q is within the text: "/Q/J:60" passes,
  // "/QX" does not.
  return startsWith(kWidthOption) || startsWith(kMarginOption) || startsWith(kTypeOption) ||
         text == kQuietOption || (startsWith(kQuietOption) && text[kQuietOption.size()] == '/');
}

}  // namespace tavo
