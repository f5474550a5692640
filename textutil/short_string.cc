/*
 * Edits, searches and copies counted texts in a fixed array of 255 characters, turning positions
 * that count from 1 into offsets from 0. MakeShort, Concat and Substring build their results
 * through Join, which does the cutting, while Delete and Insert shift characters within the text
 * itself. Characters behind the length are left as they were, so each change counts only once the
 * length is set.
 */
#include "textutil/short_string.h"

#include <algorithm>
#include <cstring>

namespace tavo {

namespace {

// Builds a ShortString from up to three pieces laid end to end, keeping the first 255 bytes.
ShortString Join(std::string_view a, std::string_view b, std::string_view c = {}) {
  ShortString result;
  std::size_t used = 0;
  for (std::string_view piece : {a, b, c}) {
    // `used` never passes 255, so the unsigned difference cannot wrap: pieces of 200 and 100
    // characters give 200, then 55.
    const std::size_t take = std::min(piece.size(), kMaxShortLength - used);
    if (take > 0) std::memcpy(result.chars.data() + used, piece.data(), take);
    used += take;
  }
  result.length = static_cast<std::uint8_t>(used);
  return result;
}

}  // namespace

ShortString MakeShort(std::string_view text) { return Join(text, {}); }

std::string_view View(const ShortString& text) {
  // The view borrows the characters and keeps the length of this moment, so it must not outlive
  // `text` or an edit of it.
  return {reinterpret_cast<const char*>(text.chars.data()), text.length};
}

std::string ToString(const ShortString& text) { return std::string(View(text)); }

ShortString Concat(const ShortString& a, const ShortString& b) { return Join(View(a), View(b)); }

ShortString Substring(const ShortString& text, int index, int count) {
  index = std::max(index, 1);
  count = std::max(count, 0);
  if (index > text.length) return {};
  return MakeShort(View(text).substr(index - 1, count));
}

void Delete(ShortString& text, int index, int count) {
  if (count <= 0 || index > text.length) return;
  // In place: the same result as joining the characters in front of index with those from
  // index + count on. Justification and the command processor call these for every edit.
  const int front = std::max(index - 1, 0);
  // An index below 1 uses up part of the count in front of the text: index -2 with count 5 removes
  // only positions 1 and 2. Index 3 with count 4 in ten characters gives front 2 and resume 6.
  const int resume = std::min(std::max(index + count, 1) - 1, static_cast<int>(text.length));
  std::memmove(text.chars.data() + front, text.chars.data() + resume, text.length - resume);
  text.length = static_cast<std::uint8_t>(text.length - (resume - front));
}

void Insert(const ShortString& insertion, ShortString& text, int index) {
  // Shifting the tail would change the characters still to be inserted, so a text put into itself
  // is copied first.
  if (&insertion == &text) {
    const ShortString copy = insertion;
    Insert(copy, text, index);
    return;
  }
  const int front = std::clamp(index - 1, 0, static_cast<int>(text.length));
  const int inserted = std::min(static_cast<int>(insertion.length), kMaxShortLength - front);
  // The insertion takes room before the tail does: 10 characters at index 101 of a 250-character
  // text leave 145 of the 150 behind it.
  const int back = std::min(text.length - front, kMaxShortLength - front - inserted);
  std::memmove(text.chars.data() + front + inserted, text.chars.data() + front, back);
  std::memcpy(text.chars.data() + front, insertion.chars.data(), inserted);
  text.length = static_cast<std::uint8_t>(front + inserted + back);
}

int FindFirst(const ShortString& pattern, const ShortString& text) {
  // Without this, an empty pattern would be found at 1 in an empty text.
  if (text.length == 0) return 0;
  const std::size_t found = View(text).find(View(pattern));
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

void UpperCopy(const ShortString& source, ShortString& destination) {
  destination.length = source.length;
  for (int i = 0; i < source.length; ++i) destination.chars[i] = UpperChar(source.chars[i]);
}

std::uint8_t PosFrom(const ShortString& pattern, const ShortString& text, std::uint8_t start) {
  // Equivalent to searching a copy of the text with its first start - 1 characters deleted,
  // without making the copy: this search runs for every gap that justification widens.
  const int skipped = std::max(start - 1, 0);
  if (skipped >= text.length) return 0;
  const std::size_t found = View(text).substr(skipped).find(View(pattern));
  if (found == std::string_view::npos) return 0;
  const int p = static_cast<int>(found) + 1;
  return static_cast<std::uint8_t>(start + p - 1);
}

std::uint8_t PosBackFrom(const ShortString& pattern, const ShortString& text, std::uint8_t start) {
  if (pattern.length > text.length) return 0;
  // The last start where the whole pattern fits, which keeps memcmp within the text: 8 for three
  // characters in ten.
  const int last = std::min(text.length - pattern.length + 1, static_cast<int>(start));
  for (int i = last; i >= 1; --i) {
    if (std::memcmp(text.chars.data() + i - 1, pattern.chars.data(), pattern.length) == 0) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return 0;
}

void PadSpaces(const ShortString& source, ShortString& destination, std::uint8_t count) {
  if (&destination != &source) destination = source;
  const int end = std::min(source.length + count, kMaxShortLength);
  std::fill(destination.chars.begin() + source.length, destination.chars.begin() + end, kSpace);
  destination.length = static_cast<std::uint8_t>(end);
}

void TrimRight(const ShortString& source, ShortString& destination) {
  if (&destination != &source) destination = source;
  // The length is tested first, so a text of nothing but spaces ends empty without reading in
  // front of the array.
  while (destination.length > 0 && destination.chars[destination.length - 1] == kSpace) {
    --destination.length;
  }
}

}  // namespace tavo
