#include "textutil/text_to_number.h"

#include <limits>
#include <optional>
#include <string_view>

#include "textutil/chars.h"

namespace tavo {

namespace {

// A decimal value may not pass this before its sign is applied; hexadecimal digits may fill at
// most 32 bits.
constexpr std::int64_t kMaxDecimal = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxHex = std::numeric_limits<std::uint32_t>::max();

std::optional<std::int32_t> ConvertText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == static_cast<char>(kSpace)) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return std::nullopt;
  const std::int64_t limit = hex ? kMaxHex : kMaxDecimal;
  const int base = hex ? 16 : 10;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(static_cast<unsigned char>(text[i]), hex);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  // Hexadecimal digits fill an unsigned 32-bit value read as a signed one; the sign then acts
  // on that value with 32-bit wrap-around.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace

std::optional<std::int32_t> ConvertNumber(const ShortString& text) {
  return ConvertText(View(text));
}

std::int32_t TextToNumber(const ShortString& text) { return ConvertNumber(text).value_or(0); }

ShortString NumberToText(std::uint64_t value) {
  ShortString digits;
  char* const first = reinterpret_cast<char*>(digits.chars.data());
  digits.length = static_cast<std::uint8_t>(PutDecimal(first, value) - first);
  return digits;
}

}  // namespace tavo
