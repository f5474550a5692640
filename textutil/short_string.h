// ShortString: the counted text of at most 255 8-bit characters that every line and option
// text of the program is held in, with the general operations on it and the five text
// primitives. Positions count from 1; any result longer than 255 characters keeps its first 255.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "textutil/chars.h"
#include "textutil/simd.h"

namespace tavo {

inline constexpr int kMaxShortLength = 255;

struct ShortString {
  std::uint8_t length = 0;
  // chars[0] holds position 1. Only the first `length` characters are meaningful.
  std::array<unsigned char, kMaxShortLength> chars{};
};

/// The first 255 bytes of `text`.
ShortString MakeShort(std::string_view text);
std::string_view View(const ShortString& text);
std::string ToString(const ShortString& text);

inline int Length(const ShortString& text) { return text.length; }

/// The character at `position`; a position outside 1..length gives 0, which is no space.
inline unsigned char CharAt(const ShortString& text, int position) {
  return position >= 1 && position <= text.length ? text.chars[position - 1] : 0;
}

inline bool operator==(const ShortString& a, const ShortString& b) { return View(a) == View(b); }

namespace short_string_detail {

// The bytes one move of the copies below takes, and as many spaces to move.
inline constexpr std::size_t kMove = kVectorBytes;
inline constexpr auto kSpaces = [] {
  std::array<unsigned char, kMove> spaces{};
  spaces.fill(kSpace);
  return spaces;
}();

}  // namespace short_string_detail

/// memcpy for the few dozen bytes of a line: moves of 16, 8, 4 and 1 bytes, the last of them
/// overlapping the ones before, where a string instruction or a library call would cost more
/// than the copy. The two ranges do not overlap.
inline void CopyText(unsigned char* to, const unsigned char* from, std::size_t count) {
  using short_string_detail::kMove;
  if (count >= kMove) {
    for (std::size_t i = 0; i + kMove < count; i += kMove) std::memcpy(to + i, from + i, kMove);
    std::memcpy(to + count - kMove, from + count - kMove, kMove);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0) {
    // One to three bytes: the first, the middle and the last cover them all.
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

/// memset for the few spaces of a margin or a widened gap: exactly `count` spaces at `to`, in
/// moves of 16 and one CopyText, where a library call would cost more than the spaces.
inline void PutSpaces(unsigned char* to, std::size_t count) {
  using short_string_detail::kMove;
  using short_string_detail::kSpaces;
  for (; count >= kMove; count -= kMove, to += kMove) std::memcpy(to, kSpaces.data(), kMove);
  CopyText(to, kSpaces.data(), count);
}

/// CopyText where both buffers have 15 bytes of room behind the `count`: whole moves of 16, the
/// last of them reading and writing into that room.
inline void CopyTextInSlack(unsigned char* to, const unsigned char* from, std::size_t count) {
  using short_string_detail::kMove;
  for (std::size_t i = 0; i < count; i += kMove) std::memcpy(to + i, from + i, kMove);
}

/// PutSpaces where `to` has 16 bytes of room behind the `count`: at least one move of 16 spaces,
/// which writes spaces into that room.
inline void PutSpacesInSlack(unsigned char* to, std::size_t count) {
  using short_string_detail::kMove;
  using short_string_detail::kSpaces;
  std::size_t i = 0;
  do {
    std::memcpy(to + i, kSpaces.data(), kMove);
    i += kMove;
  } while (i < count);
}

/// `a` followed by as much of `b` as fits in 255 characters.
ShortString Concat(const ShortString& a, const ShortString& b);

/// Up to `count` characters from position `index` on. An index below 1 counts as 1, an index
/// past the end gives the empty text, a negative count counts as 0.
ShortString Substring(const ShortString& text, int index, int count);

/// Removes `count` characters from position `index` on. A count of 0 or less, or an index past
/// the end, changes nothing; a count running past the end cuts the text after `index` - 1.
void Delete(ShortString& text, int index, int count);

/// Puts `insertion` in front of position `index` of `text` (in front of everything for an index
/// of 1 or less, behind everything for an index past the end). Characters pushed beyond 255
/// are lost from the end.
void Insert(const ShortString& insertion, ShortString& text, int index);

/// Position of the first occurrence of `pattern` in `text`, 0 if none. An empty pattern occurs
/// at 1 in any non-empty text; nothing occurs in the empty text.
int FindFirst(const ShortString& pattern, const ShortString& text);

/// Copies `source` with a-z turned into A-Z; no other code changes.
void UpperCopy(const ShortString& source, ShortString& destination);

/// The first occurrence of `pattern` beginning at or after `start`, 0 if none. A start of 0
/// searches the whole text and answers the position found less one.
std::uint8_t PosFrom(const ShortString& pattern, const ShortString& text, std::uint8_t start);

/// The last occurrence of `pattern` beginning at or before `start` and lying wholly inside
/// `text`, 0 if none (always 0 for a start of 0).
std::uint8_t PosBackFrom(const ShortString& pattern, const ShortString& text, std::uint8_t start);

/// `source` followed by `count` spaces, at most 255 characters in all.
void PadSpaces(const ShortString& source, ShortString& destination, std::uint8_t count);

/// `source` without its trailing spaces (code 32 only).
void TrimRight(const ShortString& source, ShortString& destination);

}  // namespace tavo
