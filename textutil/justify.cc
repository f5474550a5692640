#include "textutil/justify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "textutil/simd.h"

namespace tavo {

namespace {

constexpr unsigned char kSpace = ' ';

// A line of 255 characters has at most 128 runs of spaces, every other character a space.
constexpr int kMaxGaps = (kMaxShortLength + 1) / 2;

// FillO parks its front cursor at this position once it has no gap left in the pass.
constexpr int kFrontParked = 255;

// n / 2 for an n that is not negative, as one shift: GCC cannot tell that the counts and
// lengths halved here are never negative, and rounds a signed quotient toward zero.
constexpr int Half(int n) { return static_cast<int>(static_cast<unsigned>(n) / 2); }

// The runs of spaces of a line, in order, and how many spaces the fill puts into each. A fill
// only ever widens existing runs, so the runs and the words between them never change: the
// strategies decide how many spaces each run gains, and the line is written once at the end.
// Every fill is given at least one run.
struct Gaps {
  int count;
  int length;  // of the line
  // Run k spans the indexes bound[2k] to bound[2k + 1] - 1 of the line. FindGaps stores the
  // bounds 8 at a time: room for 8 beyond the last.
  std::array<std::uint8_t, 2 * kMaxGaps + 8> bound;
  // The spaces each run gains, cleared by FindGaps a piece of 16 at a time: room for 16 beyond
  // the last run.
  std::array<std::uint8_t, kMaxGaps + 16> added;
};

// 16 ones, then 16 zeros: from 16 - n on, a piece whose first n bytes are 1.
constexpr std::array<std::uint8_t, 2 * 16> kOnesFirst = [] {
  std::array<std::uint8_t, 2 * 16> ones{};
  for (int i = 0; i < 16; ++i) ones[i] = 1;
  return ones;
}();

int Start(const Gaps& gaps, int k) { return gaps.bound[2 * k]; }
int End(const Gaps& gaps, int k) { return gaps.bound[2 * k + 1]; }
int Width(const Gaps& gaps, int k) { return End(gaps, k) - Start(gaps, k) + gaps.added[k]; }

// Adds `spaces` to what runs `first` to `last` - 1 gain. Up to 16 runs take two 8-byte words:
// a piece whose first last - first bytes are 1, times `spaces`, added to the gains from `first`
// on. No byte carries into the next, since no run gains more than 255 spaces; the bytes are
// the runs in memory order on a little-endian target.
void AddToRuns(Gaps& gaps, int first, int last, int spaces) {
  static_assert(std::endian::native == std::endian::little);
  const int runs = last - first;
  if (runs <= 0) return;
  if (runs > 16) {
    for (int k = first; k < last; ++k) gaps.added[k] += spaces;
    return;
  }
  const auto each = static_cast<std::uint64_t>(spaces);
  for (int word = 0; word < 16; word += 8) {
    std::uint64_t ones;
    std::uint64_t gains;
    std::memcpy(&ones, kOnesFirst.data() + 16 - runs + word, sizeof ones);
    std::memcpy(&gains, gaps.added.data() + first + word, sizeof gains);
    gains += ones * each;
    std::memcpy(gaps.added.data() + first + word, &gains, sizeof gains);
  }
}

// A 1 at index 16, zeros around it: from 16 - n on, a piece whose byte n is 1.
constexpr std::array<std::uint8_t, 2 * 16> kOneAt16 = [] {
  std::array<std::uint8_t, 2 * 16> one{};
  one[16] = 1;
  return one;
}();

// Sets what runs `first` to `last` - 1 gain to `each`, and that of run `at` among them to
// each + extra, where no run has gained anything yet. Up to 16 runs take two 8-byte words, stored
// whole: each times a piece whose first last - first bytes are 1, plus extra times one whose byte
// at - first is 1. The pieces are added as numbers, which is exact since every byte of the sum
// lies between 0 and 255. No gain is read, so the stores wait on no earlier one.
void SetFirstGains(Gaps& gaps, int first, int last, int each, int at, int extra) {
  static_assert(std::endian::native == std::endian::little);
  const int runs = last - first;
  if (runs <= 0) return;
  if (runs > 16) {
    for (int k = first; k < last; ++k) gaps.added[k] = static_cast<std::uint8_t>(each);
    gaps.added[at] += extra;
    return;
  }
  const auto times = static_cast<std::uint64_t>(each);
  const auto more = static_cast<std::uint64_t>(static_cast<std::int64_t>(extra));
  for (int word = 0; word < 16; word += 8) {
    std::uint64_t ones;
    std::uint64_t one;
    std::memcpy(&ones, kOnesFirst.data() + 16 - runs + word, sizeof ones);
    std::memcpy(&one, kOneAt16.data() + 16 - (at - first) + word, sizeof one);
    const std::uint64_t gains = ones * times + one * more;
    std::memcpy(gaps.added.data() + first + word, &gains, sizeof gains);
  }
}

// The spaces of a line are classified a chunk of characters at a time, one bit per character,
// and the runs found from the bits: no branch on each character, which the irregular lengths of
// words would make unpredictable. L and R take the bits in 64-bit words.
constexpr int kBitsPerWord = 64;
constexpr int kWords = (kMaxShortLength + kBitsPerWord) / kBitsPerWord;  // for indexes 0 to 255

#if TAVO_SSE2
constexpr int kClassifyChunk = 16;  // characters compared at once

// One bit per character of text[0..15], set where the character is a space.
std::uint64_t SpaceBits(const unsigned char* text) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(kSpace))));
}
#else
constexpr int kClassifyChunk = 8;

std::uint64_t SpaceBits(const unsigned char* text) {
  std::uint64_t bits = 0;
  for (int j = 0; j < kClassifyChunk; ++j) bits |= std::uint64_t{text[j] == kSpace} << j;
  return bits;
}
#endif

// Most lines handled here are padded: at least kSlack characters behind the line may be read,
// and as many written behind the widened line. The pieces of a line are then moved kPiece bytes
// at a time, a pair of vector instructions each, with no test for the end of the buffer, and the
// bytes moved beyond a piece are overwritten by the next one. A line of at least kPiece
// characters may also be taken exact, read and written within its bounds (JustifyInto's): the
// last chunk is classified from the last kClassifyChunk characters, and the pieces near the end
// moved by exact sizes. That spares copying the line into a padded buffer and the widened line
// out of one, whose loads would span several of the stores before them.
constexpr int kPiece = 16;
constexpr int kSlack = kPiece;
static_assert(kClassifyChunk <= kPiece);

enum class Room { kPadded, kExact };

// The spaces among the `count` (at most 64) characters of `line` from index `base` on, bit j
// for line[base + j]. Whole chunks are classified, and the bits of the characters beyond
// `count` cleared. Taken exact, a chunk that would pass the end of the line is classified from
// the chunk that ends with the line, its bits shifted down to where they belong.
template <Room room>
std::uint64_t SpaceWord(const unsigned char* line, int length, int base, int count) {
  std::uint64_t bits = 0;
  for (int j = 0; j < count; j += kClassifyChunk) {
    const int chunk = base + j;
    if (room == Room::kExact && chunk + kClassifyChunk > length) {
      const int beyond = chunk + kClassifyChunk - length;
      bits |= SpaceBits(line + length - kClassifyChunk) >> beyond << j;
      break;
    }
    bits |= SpaceBits(line + chunk) << j;
  }
  return count < kBitsPerWord ? bits & ((std::uint64_t{1} << count) - 1) : bits;
}

// The number of bits set. Without a population-count instruction in the target's baseline,
// std::popcount becomes a library call; this is a handful of plain operations.
constexpr int CountBits(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// For each byte value, the indexes of its set bits, lowest first, one to a byte of the entry:
// the entry's bytes in memory order on this little-endian target.
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint64_t, 256> kBitIndexes = [] {
  std::array<std::uint64_t, 256> indexes{};
  for (int value = 0; value < 256; ++value) {
    int found = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((value >> bit & 1) != 0) indexes[value] |= std::uint64_t(bit) << (8 * found++);
    }
  }
  return indexes;
}();

constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
  std::array<std::uint8_t, 256> counts{};
  for (int value = 0; value < 256; ++value) counts[value] = std::uint8_t(CountBits(value));
  return counts;
}();

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// Appends to `list` the index of each bit set among the first kClassifyChunk bits of `bits`,
// a chunk of the line from the index in every byte of `base`, lowest first, and answers the end
// of the list. They are taken 8 at a time: each byte's come from the table, all 8 stored at
// once, and the list moves on by the number set; so `list` must have room for 8 beyond them.
// An index is at most 255 and a byte's base at most 248, so adding the base to the bytes of an
// entry carries into none.
inline std::uint8_t* ListChunk(std::uint64_t bits, std::uint64_t base, std::uint8_t* list,
                               int bytes = kClassifyChunk / 8) {
  for (int i = 0; i < bytes; ++i) {
    const unsigned value = static_cast<unsigned>(bits >> (8 * i)) & 0xFF;
    const std::uint64_t indexes = kBitIndexes[value] + base + std::uint64_t(8 * i) * kEachByte;
    std::memcpy(list, &indexes, sizeof indexes);
    list += kBitCounts[value];
  }
  return list;
}

// ListChunk for a word of the line from index `base`, with bits set only up to `last`, at most
// 63; answers how many it listed. The bytes are taken up to the last one that can hold a bit,
// each shifted down and its base stepped on in turn: their number varies, which leaves no loop
// to unroll, whereas ListChunk's pair of bytes is taken unrolled.
inline int ListBits(std::uint64_t bits, int base, int last, std::uint8_t* list) {
  int listed = 0;
  std::uint64_t byteBase = static_cast<std::uint64_t>(base) * kEachByte;  // in every byte
  for (int i = 0; i <= last / 8; ++i, bits >>= 8, byteBase += 8 * kEachByte) {
    const unsigned value = static_cast<unsigned>(bits) & 0xFF;
    const std::uint64_t indexes = kBitIndexes[value] + byteBase;
    std::memcpy(list + listed, &indexes, sizeof indexes);
    listed += kBitCounts[value];
  }
  return listed;
}

// Lists in order the bounds of the runs of spaces, the indexes 0 to the length whose character
// and the one in front differ in being a space (beyond the line nothing is), and answers how
// many. The whole chunks are taken first, then the one that holds the length, its bits beyond
// the line cleared. Taken exact, that one is classified from the chunk that ends with the line,
// its bits shifted down to where they belong.
template <Room room>
int ListRunBounds(const unsigned char* text, int length, std::uint8_t* list) {
  std::uint8_t* const first = list;
  std::uint64_t carry = 0;  // whether the character in front of the chunk is a space
  std::uint64_t base = 0;   // the chunk's first index, in every byte
  int chunk = 0;
  for (; chunk + kClassifyChunk <= length; chunk += kClassifyChunk) {
    const std::uint64_t spaces = SpaceBits(text + chunk);
    list = ListChunk(spaces ^ (spaces << 1 | carry), base, list);
    carry = spaces >> (kClassifyChunk - 1);
    base += kClassifyChunk * kEachByte;
  }
  const int rest = length - chunk;
  const std::uint64_t spaces =
      room == Room::kExact
          ? SpaceBits(text + length - kClassifyChunk) >> (kClassifyChunk - rest)
          : SpaceBits(text + chunk) & ((std::uint64_t{1} << rest) - 1);
  list = ListChunk(spaces ^ (spaces << 1 | carry), base, list, rest / 8 + 1);
  return static_cast<int>(list - first);
}

// Starts and ends alternate, a start first, so together they list the bounds in order.
template <Room room>
void FindGaps(const unsigned char* text, int length, Gaps& gaps) {
  const int bounds = ListRunBounds<room>(text, length, gaps.bound.data());
  gaps.count = Half(bounds);
  gaps.length = length;
  gaps.bound[bounds + 1] = kMaxShortLength;  // the end of a run beyond the last
  // A few plain stores: a call to memset costs more for a dozen runs.
  constexpr std::array<std::uint8_t, 16> kNone{};
  for (int k = 0; k < gaps.count; k += 16) std::memcpy(gaps.added.data() + k, kNone.data(), 16);
}

// Whether the line ends in a single space, which a forward search finds at the line's last
// position and so never widens. Asked before the fill: such a run stays one space.
bool EndsInSingleSpace(const Gaps& gaps) {
  const int last = gaps.count - 1;
  return End(gaps, last) == gaps.length && End(gaps, last) - Start(gaps, last) == 1;
}

// Whether the line starts with a single space, which a backward search finds at position 1 and
// so never widens. Asked before the fill: such a run stays one space.
bool StartsWithSingleSpace(const Gaps& gaps) { return Start(gaps, 0) == 0 && End(gaps, 0) == 1; }

// The largest number of passes t with slope * t <= room, room being at least 0; kManyPasses
// when the slope is not above 0.
constexpr int kManyPasses = kMaxShortLength + 1;
int MostPasses(int slope, int room) { return slope <= 0 ? kManyPasses : room / slope; }

// From the middle outward, pass after pass: a right cursor widens the runs after the middle
// in order and a left cursor those before it in reverse order, taking turns, the right one
// first. Each cursor widens a run once and moves on to the next, and what it finds depends
// only on where the pass starts, so a pass is worked out whole: which runs each cursor will
// widen, and how many of those widenings fit before the target.
//
// The fill ends after a pass in which the left cursor stood at position 1 when its turn came.
// The right cursor can stand at position 1 only when half is 1, and then so does the left
// cursor, which takes its turn even when the right one found nothing: so a right cursor at
// position 1 needs no stop of its own.
//
// A pass widens a range of runs around the middle one, and the middle moves by a run or so
// from pass to pass: it is searched for from where the last pass found it. Where the target is
// far, the passes that will find the middle in the same place and so widen the same runs are
// counted, from how fast the middle run and its neighbour move against half, and added at once.
void FillC(Gaps& gaps, int target) {
  const int count = gaps.count;
  int length = gaps.length;
  // The right cursor never widens a final single space, the left one a single space at 1.
  const int lastRight = count - 1 - (EndsInSingleSpace(gaps) ? 1 : 0);
  const int firstLeft = StartsWithSingleSpace(gaps) ? 1 : 0;
  // m: the first run that ends at or after the middle; shift: the spaces added in front of it.
  // The search for it walks either way, so it may start from any run: the middle one for the
  // first pass, which finds it there or a run or two away in most lines.
  int m = Half(count);
  int shift = 0;
  // One pass; answers whether the fill ends with it. `gain(k)` is what run k has gained so
  // far: nothing in the first pass (`first` true), which is worked out on the bounds alone.
  const auto pass = [&](auto first, auto gain) {
    const int half = Half(length);
    // The last position of run k is End(k) plus the spaces added to it and in front of it.
    while (m > 0 && End(gaps, m - 1) + shift >= half) {
      --m;
      shift -= gain(m);
    }
    while (m < count && End(gaps, m) + shift + gain(m) < half) {
      shift += gain(m);
      ++m;
    }
    const int mFirst = m < count ? Start(gaps, m) + 1 + shift : 0;
    const int mLast = m < count ? End(gaps, m) + shift + gain(m) : 0;
    const bool middleInRun = m < count && mFirst <= half;
    // In a run, the middle space goes to the left cursor, and the right cursor starts on the
    // next space, widening the same run if that space is still in it, but not if it is the
    // line's last character (a line of two).
    const bool rightInMiddle = middleInRun && half < mLast;
    const int rightMiddle = rightInMiddle && half + 1 < length ? 1 : 0;
    const int nextRight = middleInRun ? m + 1 : m;
    const int rightCount = rightInMiddle && rightMiddle == 0
                               ? 0
                               : rightMiddle + std::max(0, lastRight - nextRight + 1);
    // At position 1 from the start of the pass (a line of two or three) the left cursor only
    // stops the fill. Otherwise it widens the middle run, then the runs in front of it.
    const bool startsAtOne = half == 1;
    const int leftMiddle = middleInRun && !startsAtOne ? 1 : 0;
    const int nextLeft = m - 1;
    const int leftCount = startsAtOne ? 0 : leftMiddle + std::max(0, nextLeft - firstLeft + 1);

    // The cursors take turns, the right one first, until one has nothing left to widen.
    const int room = target - length;
    int right = rightCount;
    int left = leftCount;
    if (room < rightCount + leftCount) {
      const int pairs = std::min(rightCount, leftCount);
      if (room <= 2 * pairs) {
        right = Half(room + 1);
        left = Half(room);
      } else if (rightCount <= leftCount) {
        left = room - rightCount;
      } else {
        right = room - leftCount;
      }
    }
    // The runs widened: the middle one by each cursor that starts in it, those in front of it
    // by the left cursor and those behind it by the right one.
    const int middleRight = right > 0 ? rightMiddle : 0;
    const int middleLeft = left > 0 ? leftMiddle : 0;
    const int leftRest = left - middleLeft;
    const int rightRest = right - middleRight;
    const int perPass = right + left;
    if (room <= rightCount + leftCount) {
      // This pass reaches the target: no pass to count, no stop to ask after.
      if constexpr (decltype(first)::value) {
        SetFirstGains(gaps, m - leftRest, nextRight + rightRest, 1, m,
                      middleInRun ? middleLeft + middleRight - 1 : 0);
      } else {
        AddToRuns(gaps, m - leftRest, nextRight + rightRest, 1);
        if (middleInRun) gaps.added[m] += middleLeft + middleRight - 1;
      }
      return true;
    }
    // Behind a widened run the left cursor stands in front of it, at position 1 if nothing is.
    const int lastLeftRun = leftCount == 0 ? -1 : leftCount > leftMiddle ? firstLeft : m;
    const bool endsAtOne = startsAtOne || (lastLeftRun == 0 && Start(gaps, 0) <= 1);

    // Passes to come that find the middle in the same place, each a full one, with no stop.
    int passes = 1;
    if (perPass > 0 && room >= 2 * perPass && !endsAtOne && rightInMiddle == (rightMiddle == 1)) {
      // Per pass, the middle run's first position moves by leftRest, its last by that and the
      // spaces it gains, half by perPass / 2. Each condition on pass t that set this pass's
      // course becomes slope * t <= room, which holds for t = 0.
      const int middleGain = middleInRun ? middleLeft + middleRight : rightRest > 0 ? 1 : 0;
      const int lastMoves = leftRest + middleGain;
      int most = room / perPass - 1;
      if (m > 0) {  // run m - 1 ends before half
        most = std::min(
            most, MostPasses(2 * leftRest - perPass, length - 2 * (End(gaps, m - 1) + shift) - 2));
      }
      if (m < count) {
        // Run m ends at or after half; the middle lies in it or not; beyond it or on its end.
        most = std::min(most, MostPasses(perPass - 2 * lastMoves, 2 * mLast + 1 - length));
        most = std::min(most, middleInRun
                                  ? MostPasses(2 * leftRest - perPass, length - 2 * mFirst)
                                  : MostPasses(perPass - 2 * leftRest, 2 * mFirst - 1 - length));
        if (rightInMiddle) {
          most = std::min(most, MostPasses(perPass - 2 * lastMoves, 2 * mLast - 1 - length));
        } else if (middleInRun) {
          most = std::min(most, MostPasses(2 * lastMoves - perPass, length - 2 * mLast));
        }
      }
      passes = most + 1;
    }
    if constexpr (decltype(first)::value) {
      SetFirstGains(gaps, m - leftRest, nextRight + rightRest, passes, m,
                    middleInRun ? passes * (middleLeft + middleRight - 1) : 0);
    } else {
      AddToRuns(gaps, m - leftRest, nextRight + rightRest, passes);
      if (middleInRun) gaps.added[m] += passes * (middleLeft + middleRight - 1);
    }
    shift += passes * leftRest;
    length += passes * perPass;
    // The left cursor's next turn, after its last widening and the right cursor's next step,
    // finds it at position 1: left-stop, and the fill ends with this pass.
    const bool leftStop = endsAtOne && room > leftCount + std::min(rightCount, leftCount + 1);
    return length >= target || leftStop || perPass == 0;
  };
  if (pass(std::true_type{}, [](int) { return 0; })) return;
  while (!pass(std::false_type{}, [&](int k) { return int{gaps.added[k]}; })) {
  }
}

// From both ends toward the middle: a front cursor limited to the first half and a back cursor
// that may search down to position 1 take turns, the front one first. Both are positions whose
// bounds depend on the half of the current length. Away from the middle the turns follow a
// fixed pattern, worked out whole at the start of each pass; from there on this follows the
// cursors step by step. Each is paired with a run (the first that ends at or after it, the
// last that starts at or before it) whose current first position is kept up to date as spaces
// go in.
//
// Away from the middle, turn i of the front cursor widens run i at its first space, and turn i
// of the back cursor the i-th run from the end at its last; each turn adds one space, so half
// grows by one a round of both. The front cursor then stands just behind its run, a place further
// after the back cursor's turn, and the back cursor just in front of its run, a place further
// back in the text after the front cursor's turn. That holds for a run the front cursor widens
// while its last position lies at least two before half at the start of the pass, and for one
// the back cursor widens while its first position lies beyond (length + 1) / 2 + 1.
void FillO(Gaps& gaps, int target) {
  const int count = gaps.count;
  int length = gaps.length;
  const auto half = [&] { return Half(length); };
  // The distance from the first space of run k to that of run k + 1, before the fill.
  const auto step = [&](int k) { return Start(gaps, k + 1) - Start(gaps, k); };
  bool frontStop = false;
  bool backStop = false;
  while (length < target && !frontStop && !backStop) {
    // The rounds of a front and a back turn away from the middle: as many as there are runs
    // for both cursors there. In the first pass nothing has been added yet: the bounds alone
    // decide, and as the runs' ends and starts grow with k, each count is found by a walk from
    // near where it lies rather than from an end of the line. The run beyond the last, which
    // ends beyond every line, stops the front walk.
    const bool firstPass = length == gaps.length;
    int rounds = 0;
    int startShift = 0;  // the spaces in front of run `rounds` at the start of the pass
    if (firstPass) {
      rounds = Half(count);
      while (rounds > 0 && End(gaps, rounds - 1) + 2 > Half(length)) --rounds;
      while (End(gaps, rounds) + 2 <= Half(length)) ++rounds;
    } else {
      // A later pass is short as a rule: no more rounds are counted than the target needs.
      const int most = std::min(count, Half(target - length + 1));
      for (; rounds < most; ++rounds) {
        if (End(gaps, rounds) + startShift + gaps.added[rounds] + 2 > Half(length)) break;
        startShift += gaps.added[rounds];
      }
    }
    // A single space that ends the line has moved beyond the back cursor's first search once
    // the front cursor has widened a run: the back cursor starts on the run in front of it.
    const int lastBack =
        count - 1 - (EndsInSingleSpace(gaps) && gaps.added[count - 1] == 0 ? 1 : 0);
    int backRounds = 0;
    int backShift = length - gaps.length;  // in front of the last run the back turns widen
    if (firstPass) {
      // The back turns widen runs from lastBack down to the first that starts beyond
      // (length + 1) / 2, which is not in front of run `rounds`: the runs in front of it end
      // before half.
      int beyond = rounds;
      while (beyond < count && Start(gaps, beyond) <= Half(length + 1)) ++beyond;
      backRounds = std::clamp(lastBack + 1 - beyond, 0, rounds);
    } else {
      for (; backRounds < rounds; ++backRounds) {
        const int k = lastBack - backRounds;
        const int shift = backShift - gaps.added[k];
        if (Start(gaps, k) + 1 + shift <= Half(length + 1) + 1) break;
        backShift = shift;
      }
    }
    // One turn beyond its rounds still goes as worked out for each cursor: the front cursor,
    // standing behind run rounds - 1, widens run `rounds` if its first position is not beyond
    // half, or else parks; the back cursor widens the run in front of its last at that run's
    // last position, whether the front cursor's turn before it widened a run or not. The front
    // cursor's turn counts where the back cursor's turn before it widened a run. That run is not
    // in front of the one the front cursor finds, except where the latter starts beyond half
    // and the front cursor parks either way. A pass that reaches the target within those turns
    // is done: the cursors take turns, the front one first, until one has none left.
    if (backRounds > 0) {
      const int lastFront = std::min(rounds, backRounds + 1);
      const bool frontWidens =
          lastFront < rounds ||
          (rounds < count && Start(gaps, rounds) + 1 + startShift <= Half(length));
      const int frontTurns = lastFront + (frontWidens ? 1 : 0);
      const int backTurns = backRounds + 1;
      const int room = target - length;
      if (room <= frontTurns + backTurns) {
        const int front = std::min(Half(room + 1), frontTurns);
        AddToRuns(gaps, 0, front, 1);
        AddToRuns(gaps, lastBack + 1 - (room - front), lastBack + 1, 1);
        return;
      }
      // In the first pass, where the front cursor parks after its rounds and the back cursor,
      // having widened run `last` at its last position, stands in front of that position at or
      // below half, the pass ends there. All the front cursor's spaces lie in front of that
      // position, since `last` is not in front of run rounds - 1.
      const int last = lastBack - rounds;
      if (firstPass && !frontWidens && backRounds == rounds &&
          End(gaps, last) + rounds - 1 <= Half(length + 2 * rounds + 1)) {
        AddToRuns(gaps, 0, rounds, 1);
        AddToRuns(gaps, last, lastBack + 1, 1);
        length += 2 * rounds + 1;
        continue;
      }
    }
    rounds = backRounds;
    // The cursors, each with its run and the run's current first position: where the pass
    // starts, or, worked out only then, where the rounds leave them.
    int f = 1;
    int b = length;
    int kf = 0;
    int fFirst = 0;
    int kb = count - 1;
    int bFirst = 0;
    bool inserted = false;
    if (rounds == 0) {
      fFirst = Start(gaps, 0) + 1;
      bFirst = Start(gaps, kb) + 1 + (length - gaps.length) - gaps.added[kb];
    } else {
      const int turns = std::min(2 * rounds, target - length);
      const int frontTurns = Half(turns + 1);
      const int backTurns = Half(turns);
      AddToRuns(gaps, 0, frontTurns, 1);
      AddToRuns(gaps, lastBack + 1 - backTurns, lastBack + 1, 1);
      length += turns;
      if (length >= target) return;
      // All the rounds taken: the spaces in front of run `rounds`, one a run in the first pass.
      int frontShift = rounds;
      if (!firstPass) {
        frontShift = 0;
        for (int k = 0; k < rounds; ++k) frontShift += gaps.added[k];
      }
      f = End(gaps, rounds - 1) + frontShift + 2;
      kf = rounds;
      fFirst = Start(gaps, kf) + 1 + frontShift;
      kb = lastBack + 1 - rounds;
      bFirst = Start(gaps, kb) + 1 + backShift + rounds;
      b = bFirst - 1;
      inserted = true;
    }
    const auto widen = [&](int k) {
      ++gaps.added[k];
      ++length;
      fFirst += k < kf ? 1 : 0;
      bFirst += k < kb ? 1 : 0;
      inserted = true;
    };
    // Tested first: at the start of a pass this holds (b = length > half), and after the
    // worked-out rounds it decides whether the pass goes on.
    while (length < target && ((f <= half() && !frontStop) || (b > half() && !backStop))) {
      if (length < target && f <= half() && !frontStop) {
        while (kf < count && fFirst + Width(gaps, kf) - 1 < f) {
          if (kf + 1 < count) fFirst += step(kf) + gaps.added[kf];
          ++kf;
        }
        const int g = kf < count ? std::max(f, fFirst) : 0;
        if (g != 0 && g <= half()) {
          widen(kf);
          // Past the space found and the rest of its run, but not beyond half.
          f = g + 2;
          const int fLast = fFirst + Width(gaps, kf) - 1;
          if (f <= fLast && f < half()) f = std::min(fLast + 1, half());
        } else {
          if (f == 1) frontStop = true;
          f = kFrontParked;
        }
      }
      if (length < target && b >= half() && !backStop) {
        while (kb >= 0 && bFirst > b) {
          if (kb > 0) bFirst -= step(kb - 1) + gaps.added[kb - 1];
          --kb;
        }
        const int g = kb >= 0 ? std::min(b, bFirst + Width(gaps, kb) - 1) : 0;
        if (g <= 1) {
          if (b <= half()) backStop = true;
          b = 0;
        } else {
          widen(kb);
          // The front cursor moves on one place whether or not the insertion was in front.
          if (f != kFrontParked) ++f;
          // In front of the rest of the run, but not below half - 1.
          b = g - 1;
          if (b >= bFirst && b >= half()) b = std::max(bFirst - 1, half() - 1);
        }
      }
    }
    if (!inserted) return;
  }
}

constexpr std::array<unsigned char, kPiece> kPieceOfSpaces = [] {
  std::array<unsigned char, kPiece> spaces{};
  spaces.fill(kSpace);
  return spaces;
}();

// Writes a line with its runs widened, run by run. Each word is moved with the run in front of
// it, one piece for most, then a piece of spaces is put behind the run. `moved` points to where
// index 0 of the line would go given the spaces added so far, so that both pieces are stored at
// an index of the line. A line taken exact has its runs moved so while at least a piece of the
// line follows them, which keeps every piece within both lines (the widened line follows with
// at least as much); from there on the words and spaces are moved by their exact sizes.
template <Room room>
struct RunWriter {
  const unsigned char* text;
  unsigned char* moved;
  std::size_t from = 0;  // the first index not yet moved

  // Runs `first` to `last` - 1, run k ending at index end(k) and gaining added(k) spaces, in a
  // line of `length` characters. The two counts are tested at once: neither is above a piece
  // when their bits together are not.
  template <typename End, typename Added>
  void Runs(int first, int last, int length, End end, Added added) {
    for (int k = first; k < last; ++k) {
      const std::size_t to = end(k);
      const std::size_t spaces = added(k);
      if (room == Room::kExact && to + kPiece > static_cast<std::size_t>(length)) {
        CopyText(moved + from, text + from, to - from);
        PutSpaces(moved + to, spaces);
      } else {
        std::memcpy(moved + from, text + from, kPiece);
        std::memcpy(moved + to, kPieceOfSpaces.data(), kPiece);
        if (((to - from) | spaces) > kPiece) [[unlikely]] {
          for (std::size_t i = from + kPiece; i < to; i += kPiece) {
            std::memcpy(moved + i, text + i, kPiece);
          }
          for (std::size_t i = 0; i < spaces; i += kPiece) {
            std::memcpy(moved + to + i, kPieceOfSpaces.data(), kPiece);
          }
        }
      }
      moved += spaces;
      from = to;
    }
  }

  // The rest of the line, which has `length` characters; answers the length written.
  int Finish(int length, const unsigned char* out) {
    if (room == Room::kExact) {
      CopyText(moved + from, text + from, static_cast<std::size_t>(length) - from);
    } else {
      for (std::size_t i = from; i < static_cast<std::size_t>(length); i += kPiece) {
        std::memcpy(moved + i, text + i, kPiece);
      }
    }
    return static_cast<int>(moved + length - out);
  }

  // Exactly `count` spaces at `to`.
  static void PutSpaces(unsigned char* to, std::size_t count) {
    for (; count >= kPiece; count -= kPiece, to += kPiece) {
      std::memcpy(to, kPieceOfSpaces.data(), kPiece);
    }
    CopyText(to, kPieceOfSpaces.data(), count);
  }
};

// The line with each run widened by its added spaces, written to `out`.
template <Room room>
int WriteWidened(const unsigned char* text, const Gaps& gaps, unsigned char* out) {
  RunWriter<room> writer{text, out};
  writer.Runs(
      0, gaps.count, gaps.length, [&](int k) { return End(gaps, k); },
      [&](int k) { return gaps.added[k]; });
  return writer.Finish(gaps.length, out);
}

// L widens every run once a pass, in order, except a final single space, which a forward search
// finds at the line's last position and so never widens; R is its mirror, passes running from
// the end and a single space at position 1 never widened. The extra spaces thus share out
// evenly, the runs met first in a pass taking one more each while they last. That needs only
// the number of runs before the line is written: counted from the space bits, and the padded
// line written while the runs are walked, with no list of runs in between. The single space
// that is never widened is taken for part of the word next to it.
template <Room room>
int JustifyEvenly(const unsigned char* text, int length, int target, bool fromEnd,
                  unsigned char* out) {
  if (length == 0) return 0;
  const int words = length / kBitsPerWord + 1;
  std::array<std::uint64_t, kWords> spaces{};  // cleared: GCC cannot see that all are set
  for (int w = 0; w < words; ++w) {
    const int base = w * kBitsPerWord;
    spaces[w] = SpaceWord<room>(text, length, base, std::min(length - base, kBitsPerWord));
  }
  const bool singleAtEdge =
      fromEnd ? text[0] == kSpace && (length < 2 || text[1] != kSpace)
              : text[length - 1] == kSpace && (length < 2 || text[length - 2] != kSpace);
  if (singleAtEdge) {
    const int kept = fromEnd ? 0 : length - 1;
    spaces[kept / kBitsPerWord] &= ~(std::uint64_t{1} << (kept % kBitsPerWord));
  }
  // The ends of the runs, where the characters behind them start.
  std::array<std::uint8_t, kMaxGaps + 8> ends;
  int runs = 0;
  std::uint64_t carry = 0;  // whether the character in front of the word is a space
  for (int w = 0; w < words; ++w) {
    const int base = w * kBitsPerWord;
    const std::uint64_t behind = spaces[w] << 1 | carry;
    runs += ListBits(~spaces[w] & behind, base, std::min(length - base, kBitsPerWord - 1),
                     ends.data() + runs);
    carry = spaces[w] >> (kBitsPerWord - 1);
  }
  if (runs == 0) {
    std::copy_n(text, length, out);
    return length;
  }
  // Most lines gain fewer spaces than they have runs: no division for them. The runs from
  // `first` on, `more` of them, take one more than the others.
  const int extra = target - length;
  const int each = extra < runs ? 0 : extra / runs;
  const int more = extra < runs ? extra : extra % runs;
  const int first = fromEnd ? runs - more : 0;
  const auto end = [&](int k) { return ends[k]; };
  RunWriter<room> writer{text, out};
  writer.Runs(0, first, length, end, [&](int) { return each; });
  writer.Runs(first, first + more, length, end, [&](int) { return each + 1; });
  writer.Runs(first + more, runs, length, end, [&](int) { return each; });
  return writer.Finish(length, out);
}

// Justify from a line to an output, which must not overlap, both padded or both taken exact;
// the length is below the target and the strategy known.
template <Room room>
int JustifyLine(const unsigned char* text, int length, int target, JustifyType strategy,
                unsigned char* out) {
  if (strategy == JustifyType::L || strategy == JustifyType::R) {
    return JustifyEvenly<room>(text, length, target, strategy == JustifyType::R, out);
  }
  Gaps gaps;
  FindGaps<room>(text, length, gaps);
  if (gaps.count == 0) {
    std::copy_n(text, length, out);
    return length;
  }
  if (strategy == JustifyType::C) {
    FillC(gaps, target);
  } else {
    FillO(gaps, target);
  }
  return WriteWidened<room>(text, gaps, out);
}

bool Known(JustifyType strategy) {
  return strategy == JustifyType::L || strategy == JustifyType::C || strategy == JustifyType::R ||
         strategy == JustifyType::O;
}

// JustifyLine for a line without room behind it, through padded copies; `out` may overlap
// `text`.
int JustifyCopied(const unsigned char* text, int length, int target, JustifyType strategy,
                  unsigned char* out) {
  std::array<unsigned char, kMaxShortLength + kSlack> line;
  std::array<unsigned char, kMaxShortLength + kSlack> widened;
  CopyText(line.data(), text, static_cast<std::size_t>(length));
  // What lies behind the line is read, though never used.
  std::memset(line.data() + length, 0, kSlack);
  const int written =
      JustifyLine<Room::kPadded>(line.data(), length, target, strategy, widened.data());
  CopyText(out, widened.data(), static_cast<std::size_t>(written));
  return written;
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

int JustifyInto(const unsigned char* text, int length, std::uint8_t target, JustifyType strategy,
                unsigned char* out) {
  if (length >= target || !Known(strategy)) {
    std::copy_n(text, length, out);
    return length;
  }
  if (length >= kPiece) return JustifyLine<Room::kExact>(text, length, target, strategy, out);
  return JustifyCopied(text, length, target, strategy, out);
}

void Justify(const ShortString& source, ShortString& destination, std::uint8_t target,
             JustifyType strategy) {
  const int length = source.length;
  int written = length;
  if (length >= target || !Known(strategy)) {
    if (&destination != &source) {
      std::copy_n(source.chars.data(), length, destination.chars.data());
    }
  } else if (&destination != &source && target + kSlack <= kMaxShortLength) {
    // Both texts hold 255 characters whatever their length: the padding is there already.
    written = JustifyLine<Room::kPadded>(source.chars.data(), length, target, strategy,
                                         destination.chars.data());
  } else {
    written =
        JustifyCopied(source.chars.data(), length, target, strategy, destination.chars.data());
  }
  destination.length = static_cast<std::uint8_t>(written);
}

}  // namespace tavo
