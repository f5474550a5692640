// Display codes: what the caret pairs that stay in a line's text mean on screen. A line is walked
// as plain text and caret pairs, taken left to right, each caret with the character behind it;
// the hidden width and the viewer are both built on this walk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textutil/chars.h"

namespace tavo {

/// A caret and the character behind it.
inline constexpr std::size_t kPairLength = 2;

/// A '^A' or '^C' pair with the two hex digits of its value.
inline constexpr std::size_t kValuedCodeLength = 4;

enum class DisplayCode : std::uint8_t {
  kNone,       // a caret and any other character: no display code
  kCaret,      // '^^': shows as one caret
  kBold,       // '^B': bold on or off
  kUnderline,  // '^U': underline on or off
  kReverse,    // '^R': reverse on or off
  kNormal,     // '^N': ends every attribute and the colour
  kColour,     // '^Axx': the colour attribute xx of a PC text screen
  kCharacter,  // '^Cxx': the character of code xx
};

namespace display_codes_detail {

// The letter of each display code; a pair takes it in either case.
struct CodeLetter {
  char letter;
  DisplayCode code;
};
inline constexpr CodeLetter kCodeLetters[] = {
    {'B', DisplayCode::kBold},   {'U', DisplayCode::kUnderline}, {'R', DisplayCode::kReverse},
    {'N', DisplayCode::kNormal}, {'A', DisplayCode::kColour},    {'C', DisplayCode::kCharacter},
};

constexpr std::array<DisplayCode, 256> MakePairCodes() {
  std::array<DisplayCode, 256> codes{};
  codes[static_cast<unsigned char>(kCaret)] = DisplayCode::kCaret;
  for (const CodeLetter& letter : kCodeLetters) {
    codes[static_cast<unsigned char>(letter.letter)] = letter.code;
    codes[LowerChar(static_cast<unsigned char>(letter.letter))] = letter.code;
  }
  return codes;
}

inline constexpr std::array<DisplayCode, 256> kPairCodes = MakePairCodes();

// Stored characters of each kind of pair that take no column on screen, in DisplayCode order:
// '^A' and '^C' count the two characters behind the letter as well.
inline constexpr std::array<int, 8> kHiddenByCode = {0, 1, 2, 2, 2, 2, 4, 3};

}  // namespace display_codes_detail

/// The index of the caret of the first pair at or after `from`, or npos. A caret that is the
/// last character of the line starts no pair. The walk goes on at `at + kPairLength`: the
/// characters that '^A' and '^C' cover are not skipped, and since a hex digit is never a caret,
/// a walk that does skip them pairs the carets alike.
inline std::size_t FindCaretPair(std::string_view line, std::size_t from) {
  const std::size_t at = line.find(static_cast<char>(kCaret), from);
  return at != std::string_view::npos && at + 1 < line.size() ? at : std::string_view::npos;
}

/// What a caret followed by `second` is; letters in either case.
inline DisplayCode CodeOfPair(char second) {
  return display_codes_detail::kPairCodes[static_cast<unsigned char>(second)];
}

/// How many stored characters of a line the pair takes out of its width on screen.
inline int HiddenByCode(DisplayCode code) {
  return display_codes_detail::kHiddenByCode[static_cast<std::size_t>(code)];
}

/// The value, 0 to 255, of the two hex digits (either case) behind the pair at `at`, the first
/// the high digit; -1 when the line does not go on with two hex digits there.
inline int CodeValue(std::string_view line, std::size_t at) {
  if (line.size() < at + kValuedCodeLength) return -1;
  const int high = DigitValue(static_cast<unsigned char>(line[at + kPairLength]), true);
  const int low = DigitValue(static_cast<unsigned char>(line[at + kPairLength + 1]), true);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace tavo
