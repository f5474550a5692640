// The visible width of a line and directive lines: how many stored characters of a line take no
// column on screen (display codes and the doubled caret), and whether a line is a directive.
#pragma once

#include <string_view>

#include "textutil/short_string.h"

namespace tavo {

/// Characters hidden by display codes: '^^' 1, '^C' 3, '^A' 4, '^B' '^N' '^R' '^U' 2 (letters in
/// either case), any other pair 0; pairs are taken left to right. Counted wide: a line of
/// nothing but '^A' pairs gives its full count, well above 255.
int HiddenWidth(std::string_view text);

/// The first character of a directive line that is not a space.
inline constexpr char kDirectiveMark = '!';

/// True when the first character that is not a space (code 32) is kDirectiveMark.
bool IsDirectiveLine(std::string_view line);
inline bool IsDirectiveLine(const ShortString& line) { return IsDirectiveLine(View(line)); }

}  // namespace tavo
