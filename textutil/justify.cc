#include "textutil/justify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "textutil/justify_kernel.h"

namespace tavo {

namespace {

// A line seen as its runs of spaces and the spaces each has gained. A fill only ever widens the
// runs, so the runs and the words between them keep their order: the fills decide how many spaces
// each run gains, and the line is written once, at the end. Positions count from 1, as in the
// line being widened.
struct Gaps {
  SpaceRuns runs;
  int original;  // the line's length before the fill
  int target;
  int length;  // with the spaces gained so far
  // Cleared a piece at a time for the runs there are: room for a piece beyond the last.
  std::array<std::uint8_t, kMaxSpaceRuns + 16> added;
};

// The runs of `line`, none of them widened yet.
void FindGaps(const MarkedText& line, int target, Gaps& gaps) {
  FindSpaceRuns(line, gaps.runs);
  gaps.original = gaps.length = static_cast<int>(line.length);
  gaps.target = target;
  // A piece at a time: GCC clears the whole array with a string instruction, which costs more.
  // The count in a local, which the stores of bytes would otherwise have read again each piece.
  const int count = gaps.runs.count;
  std::memset(gaps.added.data(), 0, 16);
  for (int k = 16; k < count; k += 16) std::memset(gaps.added.data() + k, 0, 16);
}

int Count(const Gaps& gaps) { return gaps.runs.count; }

// The index of run k's first space, and that of the character behind its last, before the fill.
int StartIndex(const Gaps& gaps, int k) { return gaps.runs.bound[2 * k]; }
int EndIndex(const Gaps& gaps, int k) { return gaps.runs.bound[2 * k + 1]; }

int Width(const Gaps& gaps, int k) {
  return EndIndex(gaps, k) - StartIndex(gaps, k) + gaps.added[k];
}

// A single space at the line's last position, where a forward search finds no gap.
bool EndsInSingleSpace(const Gaps& gaps) {
  const int last = Count(gaps) - 1;
  return EndIndex(gaps, last) == gaps.original && Width(gaps, last) == 1;
}

// A single space at position 1, where a backward search finds no gap.
bool StartsWithSingleSpace(const Gaps& gaps) {
  return StartIndex(gaps, 0) == 0 && Width(gaps, 0) == 1;
}

// For n = 0 to 8, eight bytes of which the first n hold 1 and the others 0, as one word.
constexpr std::array<std::uint64_t, 9> kOnesInFirst = [] {
  std::array<std::uint64_t, 9> words{};
  for (int n = 0; n <= 8; ++n) {
    std::array<std::uint8_t, 8> bytes{};
    for (int i = 0; i < n; ++i) bytes[i] = 1;
    words[n] = std::bit_cast<std::uint64_t>(bytes);
  }
  return words;
}();

// Adds `spaces` to the gains of the up to eight runs from `first` on that come before `last`: a
// word of gains at a time, as no gain reaches 256 and so none carries into the next.
void AddToEight(Gaps& gaps, int first, int last, int spaces) {
  std::uint64_t eight;
  std::memcpy(&eight, gaps.added.data() + first, sizeof eight);
  eight += kOnesInFirst[std::min(last - first, 8)] * static_cast<std::uint64_t>(spaces);
  std::memcpy(gaps.added.data() + first, &eight, sizeof eight);
}

// Counts `spaces` more gained by each of runs `first` to `last` - 1, already in the length. The
// gains array has room for a word beyond the last run. Where it pays: a whole run of the 10 MB
// bench corpus took 16 instructions a line fewer than with a byte at a time, 0.96x the time.
void AddGains(Gaps& gaps, int first, int last, int spaces) {
  // A word read where one was just written at another place waits for that write: no gain, no
  // word (L and R add nothing a pass where the room is less than the runs).
  if (first >= last || spaces == 0) return;
  // Most ranges are eight runs or fewer: the loop, which the compiler prepares at some cost, is
  // then left out.
  AddToEight(gaps, first, last, spaces);
  if (last - first > 8) [[unlikely]] {
    for (int k = first + 8; k < last; k += 8) AddToEight(gaps, k, last, spaces);
  }
}

// Widens runs `first` to `last` - 1 once a pass until the line reaches the target; the pass
// that reaches it widens the runs it meets first: from `first` on, or from `last` - 1 back.
void WidenInPasses(Gaps& gaps, int first, int last, bool fromEnd) {
  const int runs = last - first;
  if (runs <= 0) return;
  const int room = gaps.target - gaps.length;
  const int rest = room % runs;
  const int from = fromEnd ? last - rest : first;
  AddGains(gaps, first, last, room / runs);
  AddGains(gaps, from, from + rest, 1);
  gaps.length = gaps.target;
}

// Each pass searches forward from position 1 and widens every run it finds, except a final
// single space. So every pass widens the same runs, and the fill ends at the target.
void FillL(Gaps& gaps) {
  WidenInPasses(gaps, 0, Count(gaps) - (EndsInSingleSpace(gaps) ? 1 : 0), false);
}

// The mirror image of FillL: passes from the end, a leading single space never widened.
void FillR(Gaps& gaps) {
  WidenInPasses(gaps, StartsWithSingleSpace(gaps) ? 1 : 0, Count(gaps), true);
}

// The number of characters between runs k and k + 1, which no fill changes; behind the last run,
// the characters behind it.
int WordAfter(const Gaps& gaps, int k) {
  return (k + 1 < Count(gaps) ? StartIndex(gaps, k + 1) : gaps.original) - EndIndex(gaps, k);
}

// Passes of the same shape, counted from the current one, that keep a test on half true. Each
// pass adds `grow` to the length and `move` to the position x; the test holds for the current
// pass. Half of length + q * grow is below x + q * move while q * (grow - 2 * move) is below
// 2 * x - length, and at or above it while q * (2 * move - grow) is at most length - 2 * x.
constexpr int kEveryPass = kMaxShortLength;

int PassesWithHalfBelow(int length, int grow, int x, int move) {
  const int closing = grow - 2 * move;
  return closing <= 0 ? kEveryPass : (2 * x - length - 1) / closing + 1;
}

int PassesWithHalfAtOrAbove(int length, int grow, int x, int move) {
  const int closing = 2 * move - grow;
  return closing <= 0 ? kEveryPass : (length - 2 * x) / closing + 1;
}

// FillC, from the middle outward. A pass fixes the middle h = half; its right cursor widens the
// runs behind h in order and its left cursor those in front, backward, taking turns, the right
// one first; where one has no run left, the other goes on alone. The right cursor's first run is
// the first that ends behind h, the left cursor's the last that starts at or in front of h: the
// same run when h and h + 1 lie in it, which then gains two. So a pass that does not reach the
// target widens every run a cursor can reach once: all but a single space at position 1, which no
// backward search widens, and a final single space, which no forward search does; and the run
// around h once more. Passes differ only in where h falls among the runs' first and last
// positions, which the state follows from pass to pass; the passes that find h alike are taken at
// once.
//
// The first and last positions of the runs, in order, bound the regions where h may fall:
// boundary 2k + 1 is the first position of run k, boundary 2k + 2 its last, and boundaries 0 and
// 2 * Count(gaps) + 1 lie far in front of and behind the line. In region i, from boundary i up to
// boundary i + 1, the right cursor starts at run i / 2 and the left cursor at run (i - 1) / 2
// (rounded down): an odd region lies within a run, the one both cursors widen.
struct Centre {
  int lo;  // the runs the cursors widen, lo to hi
  int hi;
  int length;
  int target;
  int passes;  // whole passes so far: each widened runs lo to hi once, and its middle run again
  int region;
  int low;  // the positions of the region's boundaries now
  int high;
};

constexpr int kBeyondLine = 1 << 16;

int WidthNow(const Gaps& gaps, const Centre& c, int k) {
  return Width(gaps, k) + (k >= c.lo && k <= c.hi ? c.passes : 0);
}

// Boundary b, from the boundary in front of it, at position `below`.
int BoundaryAbove(const Gaps& gaps, const Centre& c, int b, int below) {
  const int k = (b - 1) / 2;
  if (b % 2 == 0) return below + WidthNow(gaps, c, k) - 1;
  if (k == Count(gaps)) return kBeyondLine;
  return k == 0 ? StartIndex(gaps, 0) + 1 : below + 1 + WordAfter(gaps, k - 1);
}

// Boundary b, from the boundary behind it, at position `above`.
int BoundaryBelow(const Gaps& gaps, const Centre& c, int b, int above) {
  if (b == 0) return -kBeyondLine;
  if (b % 2 == 1) return above - WidthNow(gaps, c, b / 2) + 1;
  return above - WordAfter(gaps, b / 2 - 1) - 1;
}

// Moves to the region that holds h.
void PlaceMiddle(const Gaps& gaps, Centre& c, int h) {
  while (c.high <= h) {
    ++c.region;
    c.low = c.high;
    c.high = BoundaryAbove(gaps, c, c.region + 1, c.low);
  }
  while (c.low > h) {
    --c.region;
    c.high = c.low;
    c.low = BoundaryBelow(gaps, c, c.region, c.high);
  }
}

// The last pass, which the target or a stop ends: the turns alternate, the right cursor first.
void LastCentrePass(Gaps& gaps, Centre& c, int h) {
  const int rightFrom = c.region >> 1;
  const int leftTo = (c.region - 1) >> 1;
  // In a line of two spaces the right cursor starts on the last character; a left cursor that
  // starts at position 1 sets left-stop at its first turn.
  const bool rightAtEnd = (c.region & 1) != 0 && h + 1 == c.length;
  const int rightRuns = rightAtEnd ? 0 : std::max(0, c.hi - rightFrom + 1);
  const int leftRuns = h == 1 ? 0 : std::max(0, leftTo - c.lo + 1);
  const int room = c.target - c.length;
  const int leftTurns = std::min(leftRuns, std::max(room / 2, room - rightRuns));
  const int rightTurns = std::min(rightRuns, room - leftTurns);
  if (leftTurns + rightTurns == 0) return;
  c.length += leftTurns + rightTurns;
  // The runs of the two cursors lie side by side, or share the run within h, which gains from
  // both.
  AddGains(gaps, std::min(leftTo + 1 - leftTurns, rightFrom),
           std::max(rightFrom + rightTurns, leftTo + 1), 1);
  if (leftTo == rightFrom && leftTurns > 0 && rightTurns > 0) ++gaps.added[leftTo];
}

// The region of h before any run has gained: from the run in the middle, the first run that
// ends behind h, then whether h lies within it.
void FirstRegion(const Gaps& gaps, Centre& c, int h) {
  int k = Count(gaps) / 2;
  while (k < Count(gaps) && EndIndex(gaps, k) <= h) ++k;
  while (k > 0 && EndIndex(gaps, k - 1) > h) --k;
  if (k < Count(gaps) && StartIndex(gaps, k) < h) {
    c.region = 2 * k + 1;
    c.low = StartIndex(gaps, k) + 1;
    c.high = EndIndex(gaps, k);
  } else {
    c.region = 2 * k;
    c.low = k > 0 ? EndIndex(gaps, k - 1) : -kBeyondLine;
    c.high = k < Count(gaps) ? StartIndex(gaps, k) + 1 : kBeyondLine;
  }
}

void FillC(Gaps& gaps) {
  Centre c{StartsWithSingleSpace(gaps) ? 1 : 0,
           Count(gaps) - (EndsInSingleSpace(gaps) ? 2 : 1),
           gaps.length,
           gaps.target,
           0,
           0,
           0,
           0};
  const int runs = c.hi - c.lo + 1;  // widened by every pass but the last
  if (runs <= 0) return;
  FirstRegion(gaps, c, c.length >> 1);
  // A line of three characters or fewer starts its left cursor at position 1; a left cursor that
  // widens a first run starting at position 1 or 2 stands there afterwards. Either sets left-stop
  // at its next turn: the first pass is the last.
  const bool stopsAtFirst = c.length <= 3 || (c.lo == 0 && StartIndex(gaps, 0) <= 1);
  while (!stopsAtFirst) {
    const bool inRun = (c.region & 1) != 0;
    const int perPass = runs + (inRun ? 1 : 0);
    int alike = (c.target - c.length) / perPass;
    if (alike == 0) break;
    // Each pass moves the region's boundaries by what the runs in front of them gain.
    const int inFront = std::max(0, std::min(c.region >> 1, c.hi + 1) - c.lo);
    const int lowMoves = inFront;
    const int highMoves = inFront + (inRun ? 2 : 0);
    alike = std::min({alike, PassesWithHalfAtOrAbove(c.length, perPass, c.low, lowMoves),
                      PassesWithHalfBelow(c.length, perPass, c.high, highMoves)});
    c.passes += alike;
    c.length += alike * perPass;
    if (inRun) gaps.added[c.region >> 1] += alike;
    c.low += alike * lowMoves;
    c.high += alike * highMoves;
    PlaceMiddle(gaps, c, c.length >> 1);
  }
  LastCentrePass(gaps, c, c.length >> 1);
  AddGains(gaps, c.lo, c.hi + 1, c.passes);
  gaps.length = c.length;
}

// FillO parks its front cursor at this position once it has no gap left in the pass.
constexpr int kFrontParked = 255;

// A cursor of FillO and the run where its next search finds a gap, if any (the front cursor's is
// the first that does not end in front of it, the back cursor's the last that does not start
// behind it), with the spaces the runs in front of that run have gained, from which the run's
// positions follow.
struct Cursor {
  int at;
  int run;
  int gainedInFront;
};

int FirstOf(const Gaps& gaps, int run, int gainedInFront) {
  return StartIndex(gaps, run) + 1 + gainedInFront;
}
int LastOf(const Gaps& gaps, int run, int gainedInFront) {
  return EndIndex(gaps, run) + gainedInFront + gaps.added[run];
}

// FillO's working state: the line's length and the two cursors.
struct Outside {
  int length;
  int target;
  int lastBack;  // the back cursor's first run in a pass that the front cursor starts
  Cursor front;
  Cursor back;
  bool frontStop;
  bool backStop;
};

// Run k gains a space: a cursor's run behind it moves with it.
void WidenRun(Gaps& gaps, Outside& o, int k) {
  ++gaps.added[k];
  ++o.length;
  if (k < o.front.run) ++o.front.gainedInFront;
  if (k < o.back.run) ++o.back.gainedInFront;
}

// A pass of FillO goes in rounds of a front and a back turn while it keeps away from the middle:
// turn r of the front cursor widens run r, and turn r of the back cursor the r-th run from the
// end, or from the one in front of a final single space (the front cursor's first space moves
// that beyond the back cursor's first search). Half grows by one a round, as do the positions of
// the runs between the cursors, so the tests that keep a turn to this stay as at the start of the
// pass, with half h there: a front turn keeps to it while run r starts no further than h and,
// wider than one space, ends two places short of half (1.5 in a line of odd length), so that the
// cursor skips it whole; a back turn while the run it widened the round before starts beyond half
// (beyond h + 1 in a line of odd length) and its own, wider than one space, no earlier than h,
// so that it skips that whole too; and both while the back cursor's run lies behind the front
// cursor's. Takes these rounds, up to the target, and places the cursors where they leave them:
// the front cursor behind its last run, a place further for the back cursor's last turn, the back
// cursor in front of its last run. Answers whether there were any.
bool TakeRoundsAwayFromMiddle(Gaps& gaps, Outside& o) {
  // Two runs a round, up to the target.
  const int rounds = std::min((o.target - o.length) / 2, (o.lastBack + 1) / 2);
  if (rounds == 0) return false;
  const int h = o.length >> 1;
  // The runs of each cursor, their positions as at the start of the pass.
  int front = 0;
  int frontGained = 0;
  int back = o.lastBack;
  // All the spaces gained but those of the last run and a final single space behind it.
  int backGained = o.length - gaps.original - gaps.added[o.lastBack];
  if (o.lastBack + 1 < Count(gaps)) backGained -= gaps.added[o.lastBack + 1];
  int lastFront = 0;  // the last position of the front cursor's last run, and the first position
  int firstBack = 0;  // of the back cursor's
  int r = 0;
  while (r < rounds) {
    const int frontFirst = FirstOf(gaps, front, frontGained);
    const int frontLast = LastOf(gaps, front, frontGained);
    if (frontFirst > h || (frontLast > frontFirst && 2 * frontLast + 3 > o.length)) break;
    const int backFirst = FirstOf(gaps, back, backGained);
    if (LastOf(gaps, back, backGained) > backFirst && backFirst < h) break;
    lastFront = frontLast;
    firstBack = backFirst;
    // The running sums from the gains at the start of the pass, then the round's spaces.
    frontGained += gaps.added[front];
    backGained -= gaps.added[back - 1];
    ++gaps.added[front++];
    ++gaps.added[back--];
    ++r;
    // The next round's back turn needs the run just widened to start beyond half.
    if (2 * backFirst < o.length + 2) break;
  }
  if (r == 0) return false;
  o.length += 2 * r;
  // The front cursor's spaces lie in front of both runs, the back cursor's behind them; where the
  // back cursor's next run is the front cursor's last, one of the front cursor's is its own.
  o.front = {lastFront + r + 2, front, frontGained + r};
  o.back = {firstBack + r - 1, back, backGained + std::min(r, back)};
  return true;
}

// The front cursor widens the first gap at or behind it if that lies in the first half, then
// skips the rest of that run up to half; with none there it parks, and on its first search of
// the pass sets front-stop.
bool FrontTurn(Gaps& gaps, Outside& o) {
  Cursor& f = o.front;
  if (o.length >= o.target || f.at > (o.length >> 1) || o.frontStop) return false;
  while (f.run < Count(gaps) && LastOf(gaps, f.run, f.gainedInFront) < f.at) {
    f.gainedInFront += gaps.added[f.run++];
  }
  const int g = f.run < Count(gaps) ? std::max(f.at, FirstOf(gaps, f.run, f.gainedInFront)) : 0;
  if (g == 0 || g > (o.length >> 1)) {
    if (f.at == 1) o.frontStop = true;
    f.at = kFrontParked;
    return false;
  }
  WidenRun(gaps, o, f.run);
  f.at = g + 2;
  const int last = LastOf(gaps, f.run, f.gainedInFront);
  const int half = o.length >> 1;
  if (f.at <= last && f.at < half) f.at = std::min(last + 1, half);
  return true;
}

// The back cursor widens the last gap at or in front of it, anywhere but at position 1, then
// skips the rest of that run down to half - 1; with none there it parks, and sets back-stop if
// it stood no further than half. The front cursor moves up by one, wherever the space went.
bool BackTurn(Gaps& gaps, Outside& o) {
  Cursor& b = o.back;
  if (o.length >= o.target || b.at < (o.length >> 1) || o.backStop) return false;
  while (b.run >= 0 && FirstOf(gaps, b.run, b.gainedInFront) > b.at) {
    if (--b.run >= 0) b.gainedInFront -= gaps.added[b.run];
  }
  const int g = b.run >= 0 ? std::min(b.at, LastOf(gaps, b.run, b.gainedInFront)) : 0;
  if (g <= 1) {
    if (b.at <= (o.length >> 1)) o.backStop = true;
    b.at = 0;
    return false;
  }
  WidenRun(gaps, o, b.run);
  if (o.front.at != kFrontParked) ++o.front.at;
  b.at = g - 1;
  const int first = FirstOf(gaps, b.run, b.gainedInFront);
  const int half = o.length >> 1;
  if (b.at >= first && b.at >= half) b.at = std::max(first - 1, half - 1);
  return true;
}

// A pass goes on while either cursor can, the back one only while it stands beyond half,
// though it takes a turn at half.
bool PassGoesOn(const Outside& o) {
  const int half = o.length >> 1;
  return o.length < o.target &&
         ((o.front.at <= half && !o.frontStop) || (o.back.at > half && !o.backStop));
}

// One pass of FillO turn by turn, from the gains in `gaps`; answers whether it inserted.
bool PassTurnByTurn(Gaps& gaps, Outside& o) {
  bool inserted = TakeRoundsAwayFromMiddle(gaps, o);
  // Without such rounds the pass starts at the ends, with a round whatever the cursors find.
  bool firstRound = !inserted;
  if (firstRound) {
    const int lastRun = Count(gaps) - 1;
    o.front = {1, 0, 0};
    o.back = {o.length, lastRun, o.length - gaps.original - gaps.added[lastRun]};
  }
  while (firstRound || PassGoesOn(o)) {
    firstRound = false;
    inserted |= FrontTurn(gaps, o);
    inserted |= BackTurn(gaps, o);
  }
  return inserted;
}

// FillO's passes taken many at once. Let run a be the first run that starts behind half at the
// start of a pass and d the runs the back cursor widens from a on less the a runs in front of it.
// Away from the middle the rounds widen a run from each end (TakeRoundsAwayFromMiddle), so a pass
// that does not reach the target widens each run once, but for a final single space, which the
// back cursor never meets, and the turns near half can only add to run a - 1: the back cursor's
// search then reaches into the first half, or the front cursor stops on half inside that run and
// widens it again. Which of these happen follows from where half falls among the first and last
// positions of runs a - 1 and a, and from d and the length's parity; TurnsAtMiddle tells them.
// Each pass that takes the same turns moves every position by what the runs in front of it gain,
// so every one of its tests is of a number that moves by a fixed step a pass, and the passes
// that keep them all are taken at once. The last pass is the start of the next pass's turns, in
// their order, up to the target. Lines whose runs lie all on one side of half, or with d beyond
// 3, are widened turn by turn, a pass at a time.

// A test of the positions at the start of a pass, and for how many passes from it, this one
// included, its outcome stays.
struct Test {
  bool holds;
  int passes;
};

// Whether the tests count the passes their outcomes last, or only tell the outcomes: these do
// not depend on the steps, and the passes matter only where a whole pass fits the room.
enum class PassCount { kCounted, kLeftOut };

// Holds while `slack` is at least 0; `slack` moves by `step` a pass.
template <PassCount kPasses>
Test SlackAtLeastZero(int slack, int step) {
  if constexpr (kPasses == PassCount::kLeftOut) return {slack >= 0, kEveryPass};
  if (slack >= 0) return {true, step >= 0 ? kEveryPass : slack / -step + 1};
  return {false, step <= 0 ? kEveryPass : (-slack - 1) / step + 1};
}

Test Both(Test x, Test y) {
  if (x.holds && y.holds) return {true, std::min(x.passes, y.passes)};
  if (x.holds || y.holds) return x.holds ? y : x;
  return {false, std::max(x.passes, y.passes)};
}

Test Either(Test x, Test y) {
  if (!x.holds && !y.holds) return {false, std::min(x.passes, y.passes)};
  if (!x.holds || !y.holds) return x.holds ? x : y;
  return {true, std::max(x.passes, y.passes)};
}

// A position at the start of a pass, and what each pass of the same turns adds to it: the spaces
// the runs in front of it gain.
struct Mark {
  int at;
  int step;
};

Mark operator+(Mark m, int places) { return {m.at + places, m.step}; }

// The line's length at the start of a pass, and what each pass of the same turns adds to it.
struct Growth {
  int length;
  int step;
};

// Half, as a cursor sees it among the runs between the cursors, is the half of the length at the
// start of the pass plus k, where k is the back cursor's spaces less the front cursor's since the
// rounds away from the middle: each front space moves those runs one place, half by a half.
template <PassCount kPasses>
Test AtMostHalf(const Growth& line, Mark x, int k) {
  return SlackAtLeastZero<kPasses>(line.length + k - 2 * x.at, line.step - 2 * x.step);
}

template <PassCount kPasses>
Test BeyondHalf(const Growth& line, Mark x, int k) {
  return SlackAtLeastZero<kPasses>(2 * x.at - line.length - k - 1, 2 * x.step - line.step);
}

template <PassCount kPasses>
Test EvenLength(const Growth& line) {
  if constexpr (kPasses == PassCount::kLeftOut) return {line.length % 2 == 0, kEveryPass};
  return {line.length % 2 == 0, line.step % 2 == 0 ? kEveryPass : 1};
}

// The runs around half at the start of a pass, as TurnsAtMiddle reads them.
struct Middle {
  int a;        // the first run that starts behind half
  int balance;  // d: the back cursor's runs from a on less the front cursor's, in front of a
  Growth line;
  Mark first;      // the first position of run a - 1
  Mark last;       // its last position
  Mark nextFirst;  // the first position of run a
};

// What a pass adds near half, beyond a space to each run, and for how many passes from this one.
struct MiddleTurns {
  int extra;      // the spaces run a - 1 gains beyond one: 0 to 2
  int passes;     // the passes, this one included, that take the same turns
  bool crosses;   // the back cursor widens run a - 1
  bool reaches;   // the front cursor widens run a - 1 (d < -1: else always)
  bool twice;     // the front cursor widens run a - 1 twice
};

// The turns of a pass near half, from the runs around it; `extra` is what run a - 1 is taken to
// gain in each pass, for the steps of the positions behind its first.
//
// With d >= 0 the front cursor's last run is a - 1, the back cursor's run a, and the back cursor
// has d runs more to widen; after widening a - 1 the front cursor has skipped that run up to half,
// and the back cursor's next space has moved it one place on: it widens a - 1 again if it then
// still stands in that run and no further than half, which is when the length is even and a - 1
// starts two places or more in front of half and reaches it. The back cursor, which the cursors'
// spacing keeps from half up to run a for d up to 3, stands in front of a after it and crosses
// into a - 1 if that lies beyond half, or, with d = 0, if the front cursor has still a turn (it
// stands no further than half) that keeps the pass going.
//
// With d < 0 the back cursor's last run is a and the front cursor has 1 - d runs more, up to
// a - 1. The back cursor, in front of a, takes its next turn after the front cursor's next space
// and crosses into a - 1 if it still stands at half or beyond. The front cursor goes on alone,
// half falling half a place against the runs with each of its spaces: it reaches a - 1 if that
// starts no further than half (always for d down to -3 unless the back cursor crossed), and widens
// it again if it stops on half inside it. With d = -1, a - 1 is the front cursor's next run, which
// it widens before the back cursor crosses; a crossing space behind the front cursor moves it one
// place on, and the front cursor widens a - 1 again under the same rule as with d >= 0, with the
// run one place longer.
template <PassCount kPasses>
MiddleTurns TurnsAtMiddle(const Middle& m) {
  const Growth& line = m.line;
  const int d = m.balance;
  // The tests that fix a: run a - 1 starts at or in front of half, run a behind it.
  Test lasting =
      Both(AtMostHalf<kPasses>(line, m.first, 0), BeyondHalf<kPasses>(line, m.nextFirst, 0));
  Test crosses;
  Test reaches = {true, kEveryPass};
  Test twice;
  if (d >= 0) {
    twice = Both(
        Both(AtMostHalf<kPasses>(line, m.first + 2, 0), BeyondHalf<kPasses>(line, m.last + 1, 0)),
        EvenLength<kPasses>(line));
    crosses = BeyondHalf<kPasses>(line, m.nextFirst + -1, d - (twice.holds ? 1 : 0));
    if (d == 0) {
      const Test frontTurnsAgain =
          Both(AtMostHalf<kPasses>(line, m.first + 2, 0),
               Either(AtMostHalf<kPasses>(line, m.last + 2, 0), EvenLength<kPasses>(line)));
      crosses = Either(crosses, frontTurnsAgain);
    }
  } else {
    crosses = BeyondHalf<kPasses>(line, m.nextFirst + -1, -1);
    const int c = crosses.holds ? 1 : 0;
    if (d == -1) {
      twice = Both(crosses, Both(Both(AtMostHalf<kPasses>(line, m.first + 2, 0),
                                      BeyondHalf<kPasses>(line, m.last + 1, -1)),
                                 EvenLength<kPasses>(line)));
    } else {
      // The front cursor's turn at a - 1 comes after 1 - d spaces of its own and 1 + c of the
      // back cursor's since the rounds away from the middle.
      reaches = AtMostHalf<kPasses>(line, m.first, c + 1 + d);
      twice = Both(reaches, Both(AtMostHalf<kPasses>(line, m.first + 1, c + d),
                                 BeyondHalf<kPasses>(line, m.last + c + 1, c + d)));
    }
  }
  const int extra = (crosses.holds ? 1 : 0) + (twice.holds ? 1 : 0) +
                    (d < -1 ? (reaches.holds ? 1 : 0) - 1 : 0);
  return {extra, std::min({lasting.passes, crosses.passes, reaches.passes, twice.passes}),
          crosses.holds, reaches.holds, twice.holds};
}

// FillO's passes taken at once: each widened runs 0 to runs - 1 once, kept out of the gains
// until the end, and run a - 1 by `extra` more, which is in the gains.
struct Passes {
  int runs;  // all but a final single space
  int taken;
  int extra;    // what run a - 1 gained beyond one in the passes taken last; 1 at first
  int a;        // the first run found behind half
  int inFront;  // the gains of the runs in front of run a, the passes taken aside
};

int FirstNow(const Gaps& gaps, const Passes& w, int k, int gainedInFront) {
  return StartIndex(gaps, k) + 1 + w.taken * k + gainedInFront;
}

// Moves run a to the first run that starts behind half, or to `runs` if none does.
void FindMiddle(const Gaps& gaps, Passes& w, int length) {
  const int h = length >> 1;
  while (w.a < w.runs && FirstNow(gaps, w, w.a, w.inFront) <= h) w.inFront += gaps.added[w.a++];
  while (w.a > 0 && FirstNow(gaps, w, w.a - 1, w.inFront - gaps.added[w.a - 1]) > h) {
    w.inFront -= gaps.added[--w.a];
  }
}

// The runs around half as TurnsAtMiddle reads them, their steps for run a - 1 gaining `extra`
// more than the others each pass.
Middle MiddleOf(const Gaps& gaps, const Passes& w, int length) {
  const int a = w.a;
  const int gained = w.inFront - gaps.added[a - 1];  // in front of run a - 1
  return {a,
          w.runs - 2 * a,
          {length, w.runs + w.extra},
          {FirstNow(gaps, w, a - 1, gained), a - 1},
          {EndIndex(gaps, a - 1) + w.taken * a + w.inFront, a + w.extra},
          {FirstNow(gaps, w, a, w.inFront), a + w.extra}};
}

// The runs of the turns near half in their order, after the rounds away from the middle, as
// TurnsAtMiddle describes them; answers how many.
int MiddleRuns(const Passes& w, const MiddleTurns& t, std::array<int, 8>& runs) {
  const int a = w.a;
  const int d = w.runs - 2 * a;
  int n = 0;
  if (d >= 0) {
    runs[n++] = a - 1;
    runs[n++] = a + d;
    if (t.twice) runs[n++] = a - 1;
    for (int k = a + d - 1; k >= a; --k) runs[n++] = k;
    if (t.crosses) runs[n++] = a - 1;
    return n;
  }
  runs[n++] = a - 1 + d;
  runs[n++] = a;
  runs[n++] = a + d;
  if (t.crosses) runs[n++] = a - 1;
  for (int k = a + d + 1; k < a - 1; ++k) runs[n++] = k;
  if (d < -1 && t.reaches) runs[n++] = a - 1;
  if (t.twice) runs[n++] = a - 1;
  return n;
}

// The last pass, which the target ends: `room` spaces, from the rounds away from the middle, a
// run from each end a round, the front cursor first, then the turns near half.
void LastPass(Gaps& gaps, const Passes& w, const MiddleTurns& t, int room) {
  const int rounds = std::min(w.a, w.runs - w.a) - 1;
  const int away = std::min(room, 2 * rounds);
  AddGains(gaps, 0, (away + 1) / 2, 1);
  AddGains(gaps, w.runs - away / 2, w.runs, 1);
  if (room == away) return;
  std::array<int, 8> runs;
  const int turns = std::min(room - away, MiddleRuns(w, t, runs));
  for (int i = 0; i < turns; ++i) ++gaps.added[runs[i]];
}

// From both ends toward the middle, the front cursor first.
void FillO(Gaps& gaps) {
  const int lastRun = Count(gaps) - 1;
  Outside o{gaps.length, gaps.target, EndsInSingleSpace(gaps) ? lastRun - 1 : lastRun, {}, {},
            false,       false};
  Passes w{o.lastBack + 1, 0, 1, (o.lastBack + 1) / 2, 0};
  while (o.length < o.target) {
    FindMiddle(gaps, w, o.length);
    const int d = w.runs - 2 * w.a;
    if (w.a == 0 || w.a == w.runs || d < -3 || d > 3) {
      // A pass turn by turn, from the gains with the passes taken in them.
      AddGains(gaps, 0, w.runs, w.taken);
      w.taken = 0;
      if (!PassTurnByTurn(gaps, o) || o.frontStop || o.backStop) break;
      w.a = 0;
      w.inFront = 0;
      continue;
    }
    // How long the turns last depends on what they add, which their outcomes tell: the passes
    // they last are counted, for the steps of what they add, only where a whole pass fits.
    Middle middle = MiddleOf(gaps, w, o.length);
    MiddleTurns turns = TurnsAtMiddle<PassCount::kLeftOut>(middle);
    const int perPass = w.runs + turns.extra;
    const int room = o.target - o.length;
    if (room >= perPass) {
      if (turns.extra != w.extra) {
        w.extra = turns.extra;
        middle = MiddleOf(gaps, w, o.length);
      }
      turns = TurnsAtMiddle<PassCount::kCounted>(middle);
    }
    const int whole = std::min(turns.passes, room / perPass);
    w.taken += whole;
    gaps.added[w.a - 1] += whole * turns.extra;
    w.inFront += whole * turns.extra;
    o.length += whole * perPass;
    if (whole == turns.passes) continue;
    // The next pass takes the same turns and ends at the target.
    LastPass(gaps, w, turns, o.target - o.length);
    o.length = o.target;
  }
  AddGains(gaps, 0, w.runs, w.taken);
  gaps.length = o.length;
}

// One of the four strategies.
void Fill(Gaps& gaps, JustifyType strategy) {
  if (strategy == JustifyType::L) return FillL(gaps);
  if (strategy == JustifyType::R) return FillR(gaps);
  if (strategy == JustifyType::C) return FillC(gaps);
  FillO(gaps);
}

bool Known(JustifyType strategy) {
  return strategy == JustifyType::L || strategy == JustifyType::C || strategy == JustifyType::R ||
         strategy == JustifyType::O;
}

// JustifyMarked, where the strategy is known and the line shorter than the target.
int JustifyLine(const MarkedText& line, std::uint8_t target, JustifyType strategy, int slack,
                unsigned char* out) {
  Gaps gaps;
  FindGaps(line, target, gaps);
  if (Count(gaps) > 0) Fill(gaps, strategy);
  return justify_kernel::WriteWidened(line.text, static_cast<int>(line.length), gaps.runs,
                                      gaps.added.data(), slack, out);
}

// Justify on the `length` characters at `text`, which it marks first: their spaces alone, which is
// all that the fill reads, from the `readable` bytes at `text` when there are at least a vector's
// (0.70x the time of a typical line in justify_bench against marking all kinds from a copy).
int JustifyText(const unsigned char* text, int length, std::size_t readable, std::uint8_t target,
                JustifyType strategy, int slack, unsigned char* out) {
  if (length >= target || !Known(strategy)) {
    CopyText(out, text, static_cast<std::size_t>(length));
    return length;
  }
  std::array<MarkWord, MarkWordsFor(kMaxShortLength)> marks;
  if (readable >= kVectorBytes) {
    MarkSpaces(text, static_cast<std::size_t>(length), readable, marks.data());
  } else {
    MarkBytes(text, static_cast<std::size_t>(length), marks.data());
  }
  return JustifyLine({text, static_cast<std::size_t>(length), marks.data(), 0}, target, strategy,
                     slack, out);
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
  return JustifyText(text, length, static_cast<std::size_t>(length), target, strategy, 0, out);
}

int JustifyMarked(const MarkedText& line, std::uint8_t target, JustifyType strategy, int slack,
                  unsigned char* out) {
  const int length = static_cast<int>(line.length);
  if (length >= target || !Known(strategy)) {
    CopyText(out, line.text, line.length);
    return length;
  }
  return JustifyLine(line, target, strategy, slack, out);
}

void Justify(const ShortString& source, ShortString& destination, std::uint8_t target,
             JustifyType strategy) {
  // Both texts hold 255 characters, whatever their length: room to move whole pieces.
  const int slack = kMaxShortLength - std::max<int>(source.length, target);
  if (&destination != &source) {
    destination.length =
        static_cast<std::uint8_t>(JustifyText(source.chars.data(), source.length, kMaxShortLength,
                                              target, strategy, slack, destination.chars.data()));
    return;
  }
  if (source.length >= target || !Known(strategy)) return;
  // In place: the line is widened from a copy.
  const ShortString line = source;
  destination.length =
      static_cast<std::uint8_t>(JustifyText(line.chars.data(), line.length, kMaxShortLength, target,
                                            strategy, slack, destination.chars.data()));
}

}  // namespace tavo
