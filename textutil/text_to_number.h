// TextToNumber: the conversion of option values and ^S values to a whole number, and back to
// digits for the console.
#pragma once

#include <cstdint>
#include <optional>

#include "textutil/short_string.h"

namespace tavo {

/// Optional leading spaces, an optional sign, then decimal digits or "$" and hexadecimal digits
/// running to the end of the text. Anything else, or a value beyond 32 bits, gives nothing.
std::optional<std::int32_t> ConvertNumber(const ShortString& text);

/// ConvertNumber, where a text that does not convert gives 0.
std::int32_t TextToNumber(const ShortString& text);

/// The decimal digits of `value`, with no sign, leading zeros or filling.
ShortString NumberToText(std::uint64_t value);

}  // namespace tavo
