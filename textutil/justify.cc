#include "textutil/justify.h"

#include <algorithm>
#include <array>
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
  // A few stores: GCC clears the whole array with a string instruction, which costs more.
  for (int k = 0; k < gaps.runs.count; k += 16) std::memset(gaps.added.data() + k, 0, 16);
}

int Count(const Gaps& gaps) { return gaps.runs.count; }

// The index of run k's first space, and that of the character behind its last, before the fill.
int StartIndex(const Gaps& gaps, int k) { return gaps.runs.bound[2 * k]; }
int EndIndex(const Gaps& gaps, int k) { return gaps.runs.bound[2 * k + 1]; }

int Width(const Gaps& gaps, int k) {
  return EndIndex(gaps, k) - StartIndex(gaps, k) + gaps.added[k];
}

bool Short(const Gaps& gaps) { return gaps.length < gaps.target; }
// As a shift: the length is never negative, which GCC cannot tell for a division.
int Half(const Gaps& gaps) { return gaps.length >> 1; }

void Widen(Gaps& gaps, int k) {
  ++gaps.added[k];
  ++gaps.length;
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

// Widens runs `first` to `last` - 1 once a pass until the line reaches the target; the pass
// that reaches it widens the runs it meets first: from `first` on, or from `last` - 1 back.
void WidenInPasses(Gaps& gaps, int first, int last, bool fromEnd) {
  const int runs = last - first;
  if (runs <= 0) return;
  const int room = gaps.target - gaps.length;
  const int passes = room / runs;
  const int rest = room % runs;
  const int from = fromEnd ? last - rest : first;
  for (int k = first; k < last; ++k) {
    gaps.added[k] = static_cast<std::uint8_t>(passes + (k >= from && k < from + rest ? 1 : 0));
  }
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

// Adds `spaces` to each of runs `first` to `last` - 1.
void WidenEach(Gaps& gaps, int first, int last, int spaces) {
  for (int k = first; k < last; ++k) gaps.added[k] += spaces;
  gaps.length += std::max(0, last - first) * spaces;
}

// FillC's middle h, placed among the runs: run m is the first that ends at or behind h, with
// `shift` spaces gained in front of it and `gained` in it.
struct Middle {
  int m = 0;
  int shift = 0;
  int gained = 0;
};

bool EndsInFront(const Gaps& gaps, const Middle& at, int h) {
  return at.m == 0 || EndIndex(gaps, at.m - 1) + at.shift < h;
}
bool EndsBehind(const Gaps& gaps, const Middle& at, int h) {
  return at.m == Count(gaps) || EndIndex(gaps, at.m) + at.shift + at.gained >= h;
}
bool InRun(const Gaps& gaps, const Middle& at, int h) {
  return at.m < Count(gaps) && StartIndex(gaps, at.m) + 1 + at.shift <= h;
}
bool GoesOnBehind(const Gaps& gaps, const Middle& at, int h) {
  return InRun(gaps, at, h) && h < EndIndex(gaps, at.m) + at.shift + at.gained;
}

Middle FindMiddle(const Gaps& gaps, int h) {
  Middle at{0, 0, gaps.added[0]};
  while (!EndsBehind(gaps, at, h)) {
    at.shift += at.gained;
    ++at.m;
    at.gained = at.m < Count(gaps) ? gaps.added[at.m] : 0;
  }
  return at;
}

// From the middle outward. A pass fixes the middle h; its right cursor widens the runs behind h,
// in order, and its left cursor the runs in front, backward, taking turns, the right one first;
// where one has no run left, the other goes on alone. A run that holds h goes to the left
// cursor, and to the right one as well when it goes on behind h. Neither cursor widens a space
// at the line's far end: a final single space for the right one, a single space at position 1
// for the left one. A left cursor that stands at position 1 when its turn comes sets left-stop,
// which ends the fill with the pass: at the start of a pass over a line of two or three
// characters, and once it has widened a run that starts at position 1 or 2, as its skip over
// that run leaves it there. The right cursor's stop needs no flag here: it is set only at the
// start of such a pass, where the left cursor stops as well.
void FillC(Gaps& gaps) {
  const int lastRight = Count(gaps) - (EndsInSingleSpace(gaps) ? 2 : 1);
  const int lastLeft = StartsWithSingleSpace(gaps) ? 1 : 0;
  while (Short(gaps)) {
    const int h = Half(gaps);
    const Middle at = FindMiddle(gaps, h);
    const bool inRun = InRun(gaps, at, h);
    const bool goesOn = GoesOnBehind(gaps, at, h);
    const int right = inRun && !goesOn ? at.m + 1 : at.m;
    const int left = inRun ? at.m : at.m - 1;
    const bool rightAtEnd = goesOn && h + 1 == gaps.length;  // the second of a line of two spaces
    const int rightRuns = std::max(0, lastRight - right + 1 - (rightAtEnd ? 1 : 0));
    const int leftRuns = h == 1 ? 0 : std::max(0, left - lastLeft + 1);
    const bool leftStops = h == 1 || (leftRuns > 0 && lastLeft == 0 && StartIndex(gaps, 0) <= 1);
    const int room = gaps.target - gaps.length;
    const int leftTurns = std::min(leftRuns, std::max(room / 2, room - rightRuns));
    const int rightTurns = std::min(rightRuns, room - leftTurns);
    const int perPass = leftTurns + rightTurns;
    if (perPass == 0) return;
    const int leftInM = left == at.m && leftTurns > 0 ? 1 : 0;
    const int rightInM = right == at.m && rightTurns > 0 ? 1 : 0;
    // The passes to come that find the middle as this one did widen the same runs, all of them
    // each time: counted on the positions alone, then widened at once. Where it pays: two words
    // widened to 255 take 0.19 us rather than 0.70 (bench/justify_bench), varied lines 9% less
    // time, and a whole file's layout about 1% less.
    int passes = 1;
    if (!leftStops && leftTurns == leftRuns && rightTurns == rightRuns) {
      Middle next = at;
      for (int length = gaps.length + perPass; room >= (passes + 1) * perPass;
           ++passes, length += perPass) {
        next.shift += leftTurns - leftInM;
        next.gained += leftInM + rightInM;
        const int hNext = length / 2;
        if (!EndsInFront(gaps, next, hNext) || !EndsBehind(gaps, next, hNext) ||
            InRun(gaps, next, hNext) != inRun || GoesOnBehind(gaps, next, hNext) != goesOn) {
          break;
        }
      }
    }
    WidenEach(gaps, right, right + rightTurns, passes);
    WidenEach(gaps, left + 1 - leftTurns, left + 1, passes);
    if (leftStops) return;
  }
}

// FillO parks its front cursor at this position once it has no gap left in the pass.
constexpr int kFrontParked = 255;

// A cursor of FillO, followed position by position: the half of the length that bounds it grows
// with every space put in, and a cursor stays where it is when the other inserts. It is paired
// with the run where its next search finds a gap, if any (the front cursor's is the first that
// does not end in front of it, the back cursor's the last that does not start behind it), and
// with that run's first and last positions now.
struct Cursor {
  int at;
  int run;
  int first;
  int last;
};

struct FrontAndBack {
  Cursor front;
  Cursor back;
  bool frontStop = false;
  bool backStop = false;
};

// The number of characters between runs k and k + 1, which no fill changes.
int WordAfter(const Gaps& gaps, int k) { return StartIndex(gaps, k + 1) - EndIndex(gaps, k); }

void NextRun(const Gaps& gaps, Cursor& c) {
  if (++c.run == Count(gaps)) return;
  c.first = c.last + 1 + WordAfter(gaps, c.run - 1);
  c.last = c.first + Width(gaps, c.run) - 1;
}

void PreviousRun(const Gaps& gaps, Cursor& c) {
  if (--c.run < 0) return;
  c.last = c.first - 1 - WordAfter(gaps, c.run);
  c.first = c.last - Width(gaps, c.run) + 1;
}

// Run k gains a space: the positions of the cursors' runs move with it.
void WidenRun(Gaps& gaps, FrontAndBack& o, int k) {
  Widen(gaps, k);
  for (Cursor* c : {&o.front, &o.back}) {
    if (k < c->run) ++c->first;
    if (k <= c->run) ++c->last;
  }
}

bool FrontGoesOn(const Gaps& gaps, const FrontAndBack& o) {
  return o.front.at <= Half(gaps) && !o.frontStop;
}

// The front cursor widens the first gap at or behind it if that lies in the first half, then
// skips the rest of that run up to half; with none there it parks, and on its first search of
// the pass sets front-stop.
bool FrontTurn(Gaps& gaps, FrontAndBack& o) {
  Cursor& f = o.front;
  if (!Short(gaps) || !FrontGoesOn(gaps, o)) return false;
  while (f.run < Count(gaps) && f.last < f.at) NextRun(gaps, f);
  const int g = f.run < Count(gaps) ? std::max(f.at, f.first) : 0;
  if (g == 0 || g > Half(gaps)) {
    if (f.at == 1) o.frontStop = true;
    f.at = kFrontParked;
    return false;
  }
  WidenRun(gaps, o, f.run);
  f.at = g + 2;
  if (f.at <= f.last && f.at < Half(gaps)) f.at = std::min(f.last + 1, Half(gaps));
  return true;
}

// The back cursor widens the last gap at or in front of it, anywhere but at position 1, then
// skips the rest of that run down to half - 1; with none there it parks, and sets back-stop if
// it stood no further than half. The front cursor moves up by one, wherever the space went.
bool BackTurn(Gaps& gaps, FrontAndBack& o) {
  Cursor& b = o.back;
  if (!Short(gaps) || b.at < Half(gaps) || o.backStop) return false;
  while (b.run >= 0 && b.first > b.at) PreviousRun(gaps, b);
  const int g = b.run >= 0 ? std::min(b.at, b.last) : 0;
  if (g <= 1) {
    if (b.at <= Half(gaps)) o.backStop = true;
    b.at = 0;
    return false;
  }
  WidenRun(gaps, o, b.run);
  if (o.front.at != kFrontParked) ++o.front.at;
  b.at = g - 1;
  if (b.at >= b.first && b.at >= Half(gaps)) b.at = std::max(b.first - 1, Half(gaps) - 1);
  return true;
}

// FillO's first pass goes in rounds of a front and a back turn while it keeps away from the
// middle: turn r of the front cursor widens run r, and turn r of the back cursor the r-th run
// from the end, or from the one in front of a final single space (the front cursor's first space
// moves that beyond the back cursor's first search). Half grows by one a round, as do the
// positions of the runs between the cursors. So a front turn keeps to this while run r starts no
// further than half at the start of the pass and, wider than one space, ends two places short of
// it (one in a line of odd length), so that the cursor skips it whole; a back turn while the run
// it widened the round before starts beyond half (beyond half + 1 in a line of odd length), and
// its own, wider than one space, no earlier than half, so that it skips that whole too; and both
// while the back cursor's run lies behind the front cursor's. Counts the turns that keep to this,
// up to the target; how the fill's last turn leaves its cursor does not matter.
int TurnsAwayFromMiddle(const Gaps& gaps, int lastBack) {
  const int h = Half(gaps);
  const int odd = gaps.length & 1;
  const int room = gaps.target - gaps.length;
  const auto first = [&](int k) { return StartIndex(gaps, k) + 1; };
  const auto single = [&](int k) { return Width(gaps, k) == 1; };
  int turn = 0;
  for (; turn < room; ++turn) {
    const int r = turn / 2;
    const int k = lastBack - r;
    const bool more = turn + 1 < room;
    if (k <= r) break;
    if (turn % 2 == 0
            ? first(r) > h || (more && !single(r) && EndIndex(gaps, r) + 2 > h + odd)
            : (r > 0 && first(k + 1) < h + odd + 1) || (more && !single(k) && first(k) < h)) {
      break;
    }
  }
  return turn;
}

// Takes the turns of FillO's first pass that keep away from the middle at once. Answers whether
// the pass goes on from where they leave the cursors, placed in `o`: not where they reach the
// target, nor where there is no whole round of them.
bool TakeTurnsAwayFromMiddle(Gaps& gaps, FrontAndBack& o) {
  const int lastBack = Count(gaps) - (EndsInSingleSpace(gaps) ? 2 : 1);
  const int turns = TurnsAwayFromMiddle(gaps, lastBack);
  if (turns == gaps.target - gaps.length) {
    WidenEach(gaps, 0, (turns + 1) / 2, 1);
    WidenEach(gaps, lastBack + 1 - turns / 2, lastBack + 1, 1);
    return false;
  }
  const int rounds = turns / 2;
  if (rounds == 0) return false;
  WidenEach(gaps, 0, rounds, 1);
  WidenEach(gaps, lastBack + 1 - rounds, lastBack + 1, 1);
  // The front cursor stands behind run rounds - 1, a place further for the back cursor's last
  // turn; the back cursor in front of the run it widened last.
  o.front = {EndIndex(gaps, rounds - 1) + rounds + 2, rounds, StartIndex(gaps, rounds) + 1 + rounds,
             0};
  o.front.last = o.front.first + Width(gaps, rounds) - 1;
  const int k = lastBack + 1 - rounds;
  o.back = {StartIndex(gaps, k) + rounds, k, StartIndex(gaps, k) + 1 + rounds, 0};
  o.back.last = o.back.first + Width(gaps, k) - 1;
  return true;
}

void StartPass(const Gaps& gaps, FrontAndBack& o) {
  const int lastRun = Count(gaps) - 1;
  o.front = {1, 0, StartIndex(gaps, 0) + 1, 0};
  o.front.last = o.front.first + Width(gaps, 0) - 1;
  o.back = {gaps.length, lastRun, 0, gaps.length - (gaps.original - EndIndex(gaps, lastRun))};
  o.back.first = o.back.last - Width(gaps, lastRun) + 1;
}

// From both ends toward the middle, the front cursor first. A pass goes on while either cursor
// can, the back one only while it stands beyond half, though it takes a turn at half.
void FillO(Gaps& gaps) {
  FrontAndBack o{};
  // Where it pays: typical lines take 42 ns rather than 50 (bench/justify_bench), varied ones 7%
  // less time, and a whole file's layout about 2% less.
  bool inPass = TakeTurnsAwayFromMiddle(gaps, o);
  bool inserted = true;
  while (Short(gaps) && !o.frontStop && !o.backStop && inserted) {
    if (!inPass) {
      StartPass(gaps, o);
      inserted = FrontTurn(gaps, o);
      inserted |= BackTurn(gaps, o);
    }
    inPass = false;
    while (Short(gaps) && (FrontGoesOn(gaps, o) || (o.back.at > Half(gaps) && !o.backStop))) {
      inserted |= FrontTurn(gaps, o);
      inserted |= BackTurn(gaps, o);
    }
  }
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

// Justify on the `length` characters at `text`, which it marks first.
int JustifyText(const unsigned char* text, int length, std::uint8_t target, JustifyType strategy,
                int slack, unsigned char* out) {
  if (length >= target || !Known(strategy)) {
    CopyText(out, text, static_cast<std::size_t>(length));
    return length;
  }
  std::array<MarkWord, MarkWordsFor(kMaxShortLength)> marks;
  MarkBytes(text, static_cast<std::size_t>(length), marks.data());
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
  return JustifyText(text, length, target, strategy, 0, out);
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
    destination.length = static_cast<std::uint8_t>(JustifyText(
        source.chars.data(), source.length, target, strategy, slack, destination.chars.data()));
    return;
  }
  if (source.length >= target || !Known(strategy)) return;
  // In place: the line is widened from a copy.
  const ShortString line = source;
  destination.length = static_cast<std::uint8_t>(JustifyText(
      line.chars.data(), line.length, target, strategy, slack, destination.chars.data()));
}

}  // namespace tavo
