// TextToNumber: the conversion of option values and ^S values to a whole number.
#pragma once

#include <cstdint>

#include "textutil/short_string.h"

namespace tavo {

/// Optional leading spaces, an optional sign, then decimal digits or "$" and hexadecimal digits
/// running to the end of the text. Anything else, or a value beyond 32 bits, gives 0.
std::int32_t TextToNumber(const ShortString& text);

}  // namespace tavo
