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

void ParseOptions(const std::vector<std::string>& parameters, RunState& run) {
  std::string joined;
  for (std::size_t i = kFirstOptionParameter; i < parameters.size(); ++i) {
    if (joined.size() >= static_cast<std::size_t>(kMaxShortLength))
      break;  // the rest would be cut off anyway
    joined += parameters[i];
  }
  ShortString options = MakeShort(joined);
  UpperCopy(options, options);

  run.inputName = parameters.size() > 0 ? parameters[0] : std::string();
  run.outputName = parameters.size() > 1 ? parameters[1] : std::string();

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
