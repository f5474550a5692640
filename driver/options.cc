#include "driver/options.h"

#include <optional>

#include "textutil/text_to_number.h"

namespace tavo {

namespace {

// Parameters 3 to the last, numbered from 0 in `parameters`.
constexpr std::size_t kFirstOptionParameter = 2;

// The text behind the first `key`, or nothing when the key does not occur.
std::optional<ShortString> TextBehindKey(const ShortString& key, const ShortString& options) {
  const int p = FindFirst(key, options);
  if (p == 0) return std::nullopt;
  return Substring(options, p + key.length, kMaxShortLength);
}

}  // namespace

void GetNumberOption(const ShortString& key, const ShortString& options, std::uint8_t& setting) {
  const std::optional<ShortString> rest = TextBehindKey(key, options);
  if (!rest) return;
  const std::string_view restText = View(*rest);
  const ShortString value = MakeShort(restText.substr(0, restText.find_first_of("/ ")));
  const std::int32_t n = TextToNumber(value);
  if (n >= 0 && n <= kMaxSetting) setting = static_cast<std::uint8_t>(n);
}

void GetTypeOption(const ShortString& key, const ShortString& options, JustifyType& setting) {
  const std::optional<ShortString> rest = TextBehindKey(key, options);
  if (!rest || rest->length == 0) return;
  if (const std::optional<JustifyType> type = JustifyTypeForLetter(CharAt(*rest, 1))) {
    setting = *type;
  }
}

void ParseOptions(std::span<const std::string_view> parameters, RunState& run) {
  // Joined end to end; what passes 255 characters is cut off.
  ShortString options;
  for (std::size_t i = kFirstOptionParameter; i < parameters.size(); ++i) {
    options = Concat(options, MakeShort(parameters[i]));
  }
  UpperCopy(options, options);

  run.inputName = parameters.size() > 0 ? parameters[0] : std::string_view();
  run.outputName = parameters.size() > 1 ? parameters[1] : std::string_view();

  FormatState& format = run.format;
  format.margin = kDefaultMargin;
  format.width = kDefaultWidth;
  format.justifyOn = true;
  format.justifyType = kDefaultJustifyType;

  GetNumberOption(MakeShort("/J:"), options, format.width);
  GetNumberOption(MakeShort("/M:"), options, format.margin);
  GetTypeOption(MakeShort("/T:"), options, format.justifyType);
}

}  // namespace tavo
