#include "textutil/justify.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavo {

namespace {

// Cursors are byte-sized positions. Every cursor update goes through ToCursor, so that cursor
// arithmetic is 8-bit arithmetic, as the placement rules are defined.
using Cursor = std::uint8_t;

constexpr unsigned char kSpace = ' ';

// The front cursor of FillO is parked here once it has no gap left in the current pass.
constexpr Cursor kFrontParked = 255;

// The line being widened and the length it is widened toward, shared by the four fills.
struct FillLine {
  ShortString& line;
  std::uint8_t target;
};

Cursor ToCursor(int value) { return static_cast<Cursor>(value); }

bool IsSpace(const ShortString& line, int position) { return CharAt(line, position) == kSpace; }

bool Short(const FillLine& fill) { return fill.line.length < fill.target; }

int Half(const FillLine& fill) { return fill.line.length / 2; }

// The searches and skips below run for every gap of every line, so they look at eight
// characters at a time: a word of them, with one bit per byte for the bytes that are spaces.
constexpr std::uint64_t kEightSpaces = 0x2020202020202020ULL;
constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr int kWord = 8;

std::uint64_t LoadWord(const ShortString& line, int index) {
  std::uint64_t word;
  std::memcpy(&word, line.chars.data() + index, sizeof word);
  return word;
}

// Bit 7 of each byte set exactly where the byte is zero (no borrow between bytes).
std::uint64_t ZeroBytes(std::uint64_t x) {
  return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

std::uint64_t SpaceBytes(std::uint64_t word) { return ZeroBytes(word ^ kEightSpaces); }

// The index of the lowest or highest flagged byte of a non-zero word (bytes in memory order).
int FirstByte(std::uint64_t flags) { return std::countr_zero(flags) / 8; }
int LastByte(std::uint64_t flags) { return 7 - std::countl_zero(flags) / 8; }

// The cursor moved toward the end while the character at it is a space and it is below `limit`.
Cursor SkipSpacesForward(const ShortString& line, Cursor p, int limit) {
  const int end = std::min(limit, line.length + 1);  // first position not to step onto
  int q = p;
  if (q < 1) return p;
  for (; q + kWord <= end; q += kWord) {
    if (const std::uint64_t other = LoadWord(line, q - 1) ^ kEightSpaces) {
      return ToCursor(q + FirstByte(~ZeroBytes(other) & ~kLowSevenBits));
    }
  }
  while (q < end && line.chars[q - 1] == kSpace) ++q;
  return ToCursor(q);
}

// The cursor moved toward the start while the character at it is a space and it is at least
// `lowest`.
Cursor SkipSpacesBackward(const ShortString& line, Cursor p, int lowest) {
  const int bottom = std::max(lowest, 1);  // last position that may be stepped off
  int q = p;
  if (q > line.length) return p;
  for (; q - (kWord - 1) >= bottom; q -= kWord) {
    if (const std::uint64_t other = LoadWord(line, q - kWord) ^ kEightSpaces) {
      return ToCursor(q - kWord + 1 + LastByte(~ZeroBytes(other) & ~kLowSevenBits));
    }
  }
  while (q >= bottom && line.chars[q - 1] == kSpace) --q;
  return ToCursor(q);
}

// The search for a gap: the first space at or after `from`, as PosFrom(" ", line, from) gives
// it, a start of 0 included.
Cursor SearchForward(const FillLine& fill, Cursor from) {
  const ShortString& line = fill.line;
  const int shift = from == 0 ? 0 : 1;  // PosFrom from 0 answers one less
  int i = std::max(from - 1, 0);
  for (; i + kWord <= line.length; i += kWord) {
    if (const std::uint64_t spaces = SpaceBytes(LoadWord(line, i))) {
      return ToCursor(i + FirstByte(spaces) + shift);
    }
  }
  for (; i < line.length; ++i) {
    if (line.chars[i] == kSpace) return ToCursor(i + shift);
  }
  return 0;
}

// The last space at or before `from`, as PosBackFrom(" ", line, from) gives it.
Cursor SearchBackward(const FillLine& fill, Cursor from) {
  const ShortString& line = fill.line;
  int i = std::min(static_cast<int>(from), static_cast<int>(line.length));
  for (; i >= kWord; i -= kWord) {
    if (const std::uint64_t spaces = SpaceBytes(LoadWord(line, i - kWord))) {
      return ToCursor(i - kWord + 1 + LastByte(spaces));
    }
  }
  for (; i >= 1; --i) {
    if (line.chars[i - 1] == kSpace) return ToCursor(i);
  }
  return 0;
}

// Puts one space in front of the space at `position`, as Insert(" ", line, position) does.
// Every caller inserts only at a space it has just found and only while the line is shorter
// than the target, so the line holds at most 254 characters here and nothing is cut.
void InsertSpace(FillLine& fill, Cursor position) {
  ShortString& line = fill.line;
  unsigned char* at = line.chars.data() + position - 1;
  std::memmove(at + 1, at, line.length - (position - 1));
  *at = kSpace;
  ++line.length;
}

// From the start toward the end, pass after pass. A space that is the last character is never
// widened; one at position 1 is.
void FillL(FillLine& fill) {
  bool stop = false;
  while (Short(fill) && !stop) {
    Cursor p = 1;
    for (;;) {
      const Cursor g = SearchForward(fill, p);
      if (g == 0 || g == fill.line.length) {
        if (p == 1) stop = true;
        break;
      }
      InsertSpace(fill, g);
      // g is below the length, itself below the target: g + 2 stays within 8 bits.
      p = SkipSpacesForward(fill.line, ToCursor(g + 2), fill.target);
      if (!(Short(fill) && p <= fill.line.length)) break;
    }
  }
}

// From the end toward the start, pass after pass. A space at position 1 is never widened; one
// that is the last character is.
void FillR(FillLine& fill) {
  bool stop = false;
  while (Short(fill) && !stop) {
    Cursor p = fill.line.length;
    for (;;) {
      const Cursor g = SearchBackward(fill, p);
      if (g == 0 || g == 1) {
        if (p == fill.line.length) stop = true;
        break;
      }
      InsertSpace(fill, g);
      p = SkipSpacesBackward(fill.line, ToCursor(g - 1), 2);
      if (!Short(fill)) break;
    }
  }
}

// From the middle outward: a right cursor searching forward and a left cursor searching
// backward take turns, the right one first. Either stop flag ends the fill after its pass.
void FillC(FillLine& fill) {
  bool rightStop = false;
  bool leftStop = false;
  while (Short(fill) && !rightStop && !leftStop) {
    const Cursor h = ToCursor(Half(fill));
    Cursor l = h;
    // A space at the middle is left to the left cursor.
    Cursor r = ToCursor(h >= 1 && IsSpace(fill.line, h) ? h + 1 : h);
    bool rightActive = true;
    bool leftActive = l != 0;
    bool inserted = false;
    do {
      if (Short(fill) && rightActive && r <= fill.line.length && !rightStop) {
        const Cursor g = SearchForward(fill, r);
        if (g == 0 || g == fill.line.length) {
          if (r == 1) rightStop = true;
          rightActive = false;
        } else {
          InsertSpace(fill, g);
          inserted = true;
          r = SkipSpacesForward(fill.line, ToCursor(g + 2), fill.target);
        }
      }
      if (Short(fill) && leftActive && !leftStop) {
        const Cursor g = SearchBackward(fill, l);
        if (g == 0 || g == 1) {
          if (l == 1) leftStop = true;
          leftActive = false;
        } else {
          InsertSpace(fill, g);
          inserted = true;
          // The insertion lies in front of the right cursor: keep it on the same character. r
          // never exceeds the length + 1, so this wraps to 0 only when the length has reached
          // 255, which is then the target and ends the fill.
          if (rightActive) r = ToCursor(r + 1);
          l = SkipSpacesBackward(fill.line, ToCursor(g - 1), 2);
        }
      }
    } while (Short(fill) &&
             ((rightActive && r <= fill.line.length && !rightStop) || (leftActive && !leftStop)));
    if (!inserted) return;
  }
}

// From both ends toward the middle: a front cursor limited to gaps in the first half and a back
// cursor searching backward take turns, the front one first. Either stop flag ends the fill
// after its pass.
void FillO(FillLine& fill) {
  bool frontStop = false;
  bool backStop = false;
  while (Short(fill) && !frontStop && !backStop) {
    Cursor f = 1;
    Cursor b = fill.line.length;
    bool inserted = false;
    do {
      if (Short(fill) && f <= Half(fill) && !frontStop) {
        const Cursor g = SearchForward(fill, f);
        if (g != 0 && g <= Half(fill)) {
          InsertSpace(fill, g);
          inserted = true;
          f = SkipSpacesForward(fill.line, ToCursor(g + 2), Half(fill));
        } else {
          if (f == 1) frontStop = true;
          f = kFrontParked;
        }
      }
      if (Short(fill) && b >= Half(fill) && !backStop) {
        // Runs down to position 1, so it may find a gap in the first half.
        const Cursor g = SearchBackward(fill, b);
        if (g == 0 || g == 1) {
          if (b <= Half(fill)) backStop = true;
          b = 0;
        } else {
          InsertSpace(fill, g);
          inserted = true;
          if (f != kFrontParked) f = ToCursor(f + 1);
          b = SkipSpacesBackward(fill.line, ToCursor(g - 1), Half(fill));
        }
      }
      // The back cursor takes a step while it is at least at half, but keeps the pass going
      // only while it is beyond half.
    } while (Short(fill) && ((f <= Half(fill) && !frontStop) || (b > Half(fill) && !backStop)));
    if (!inserted) return;
  }
}

}  // namespace

std::optional<JustifyType> JustifyTypeForLetter(unsigned char letter) {
  switch (letter) {
    case 'L':
      return JustifyType::L;
    case 'C':
      return JustifyType::C;
    case 'R':
      return JustifyType::R;
    case 'O':
      return JustifyType::O;
    default:
      return std::nullopt;
  }
}

void Justify(const ShortString& source, ShortString& destination, std::uint8_t target,
             JustifyType strategy) {
  if (&destination != &source) destination = source;
  FillLine fill{destination, target};
  switch (strategy) {
    case JustifyType::L:
      FillL(fill);
      break;
    case JustifyType::C:
      FillC(fill);
      break;
    case JustifyType::R:
      FillR(fill);
      break;
    case JustifyType::O:
      FillO(fill);
      break;
  }
}

int JustifyInto(const unsigned char* text, int length, std::uint8_t target, JustifyType strategy,
                unsigned char* out) {
  ShortString line;
  line.length = static_cast<std::uint8_t>(length);
  std::memcpy(line.chars.data(), text, static_cast<std::size_t>(length));
  Justify(line, line, target, strategy);
  std::memcpy(out, line.chars.data(), line.length);
  return line.length;
}

}  // namespace tavo
