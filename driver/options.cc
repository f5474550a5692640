#include "driver/options.h"

#include <limits>
#include <optional>

namespace tavo {

namespace {

// Option values and ^S values are settings of 8 bits; anything outside is passed over.
constexpr std::int32_t kMaxSetting = 255;

// A decimal value may not pass this before its sign is applied; hexadecimal digits may fill at
// most 32 bits.
constexpr std::int64_t kMaxDecimal = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxHex = std::numeric_limits<std::uint32_t>::max();

// Parameters 3 to the last, numbered from 0 in `parameters`.
constexpr std::size_t kFirstOptionParameter = 2;

std::optional<int> DigitValue(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return std::nullopt;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

std::optional<std::int32_t> ConvertNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return std::nullopt;
  const std::int64_t limit = hex ? kMaxHex : kMaxDecimal;
  const int base = hex ? 16 : 10;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const std::optional<int> digit = DigitValue(static_cast<unsigned char>(text[i]), hex);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
    if (value > limit) return std::nullopt;
  }
  // Hexadecimal digits fill an unsigned 32-bit value read as a signed one; the sign then acts
  // on that value with 32-bit wrap-around.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

// The text behind the first `key`, or nothing when the key does not occur.
std::optional<ShortString> TextBehindKey(const ShortString& key, const ShortString& options) {
  const int p = FindFirst(key, options);
  if (p == 0) return std::nullopt;
  return Substring(options, p + key.length, kMaxShortLength);
}

}  // namespace

std::int32_t TextToNumber(const ShortString& text) { return ConvertNumber(View(text)).value_or(0); }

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
