// The characters the program gives a meaning to, and the rules for letters and digits that
// every layer reads text by: one definition of each, for the files, the commands and the console.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavo {

/// The space (code 32): the one character that trimming, padding and justification count as
/// blank; a tab is none.
inline constexpr unsigned char kSpace = ' ';

/// The two bytes a line may end with, alone or as CR LF.
inline constexpr unsigned char kCarriageReturn = '\r';
inline constexpr unsigned char kLineFeed = '\n';

/// The line end every output line is written with, on every system.
inline constexpr std::string_view kCrLf = "\r\n";

/// The caret: with the character behind it, a display code or an embedded command.
inline constexpr unsigned char kCaret = '^';

/// Ctrl-Z: ends the input wherever it stands.
inline constexpr unsigned char kCtrlZ = 26;

/// A letter's lower case is its capital with this bit set, and no other byte becomes a
/// lower-case letter that way.
inline constexpr unsigned char kCaseBit = 0x20;

/// The capital for a-z; every other code, 128 to 255 included, unchanged.
constexpr unsigned char UpperChar(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c & ~kCaseBit) : c;
}

/// The lower case for A-Z; every other code unchanged.
constexpr unsigned char LowerChar(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | kCaseBit) : c;
}

/// The value of a digit: 0-9, and with `hex` also A-F and a-f; -1 for any other character.
constexpr int DigitValue(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  const unsigned char capital = UpperChar(c);
  return capital >= 'A' && capital <= 'F' ? capital - 'A' + 10 : -1;
}

/// The most decimal digits a 64-bit value has.
inline constexpr int kMostDecimalDigits = 20;

/// Writes the decimal digits of `value` (no sign, no leading zeros) at `out` and gives the end
/// of what it wrote: at most kMostDecimalDigits characters.
constexpr char* PutDecimal(char* out, std::uint64_t value) {
  char digits[kMostDecimalDigits];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

}  // namespace tavo
