/*
 * Widens a copy of the source in passes, one space for each gap a cursor reaches, and begins
 * another pass while the line is short of the target. Justify picks one of four fill functions,
 * which search and insert in the same FillLine. Positions count from 1, and a search result of 0
 * means no space was found. Insertions happen only while the line is Short, so its length cannot
 * pass the target.
 */
#include "justify_reference.h"

namespace tavo::reference {

namespace {

// Cursors are byte-sized positions; every update goes through ToCursor so that their
// arithmetic is 8-bit arithmetic.
using Cursor = std::uint8_t;

// FillO parks its front cursor here once it has no gap left in the pass.
constexpr Cursor kFrontParked = 255;

Cursor ToCursor(int value) { return static_cast<Cursor>(value); }

const ShortString& SpacePattern() {
  static const ShortString space = MakeShort(" ");
  return space;
}

// The line being widened and the length it is widened toward.
struct FillLine {
  ShortString& line;
  std::uint8_t target;
};

bool Short(const FillLine& fill) { return fill.line.length < fill.target; }
int Half(const FillLine& fill) { return fill.line.length / 2; }
bool IsSpace(const FillLine& fill, int position) { return CharAt(fill.line, position) == ' '; }

Cursor SearchForward(const FillLine& fill, Cursor from) {
  return PosFrom(SpacePattern(), fill.line, from);
}

Cursor SearchBackward(const FillLine& fill, Cursor from) {
  return PosBackFrom(SpacePattern(), fill.line, from);
}

void InsertSpace(FillLine& fill, Cursor position) { Insert(SpacePattern(), fill.line, position); }

// For "aa bb cc dd" and target 13, the gap at 3 is widened, p moves to 5, then the gap at 7 is
// widened and the target is reached.
void FillL(FillLine& fill) {
  bool stop = false;
  while (Short(fill) && !stop) {
    Cursor p = 1;
    for (;;) {
      const Cursor g = SearchForward(fill, p);
      if (g == 0 || g == fill.line.length) {
        // p is 1 only for the first search of a pass. A miss there would repeat in the next pass,
        // so without the flag the outer loop would not end.
        if (p == 1) stop = true;
        break;
      }
      InsertSpace(fill, g);
      // Steps over the old space and the new one; g is at most 253, so the sum still fits in 8
      // bits.
      p = ToCursor(g + 2);
      while (IsSpace(fill, p) && p < fill.target) p = ToCursor(p + 1);
      if (!(Short(fill) && p <= fill.line.length)) break;
    }
  }
}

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
      p = ToCursor(g - 1);
      while (IsSpace(fill, p) && p > 1) p = ToCursor(p - 1);
      if (!Short(fill)) break;
    }
  }
}

void FillC(FillLine& fill) {
  bool rightStop = false;
  bool leftStop = false;
  while (Short(fill) && !rightStop && !leftStop) {
    const Cursor h = ToCursor(Half(fill));
    Cursor l = h;
    // On a middle space the right side starts behind it and the left side on it. In "aa  bb  cc
    // dd" h is 7, and the run at 7 and 8 can gain one space from each side.
    Cursor r = ToCursor(h >= 1 && IsSpace(fill, h) ? h + 1 : h);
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
          r = ToCursor(g + 2);
          while (IsSpace(fill, r) && r < fill.target) r = ToCursor(r + 1);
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
          // The insertion on the left moved the text behind it by one, so r follows.
          if (rightActive) r = ToCursor(r + 1);
          l = ToCursor(g - 1);
          while (IsSpace(fill, l) && l > 1) l = ToCursor(l - 1);
        }
      }
    } while (Short(fill) &&
             ((rightActive && r <= fill.line.length && !rightStop) || (leftActive && !leftStop)));
    // For "abcdefgh" both searches start at 4 and miss without setting a stop flag; only this
    // return ends the passes.
    if (!inserted) return;
  }
}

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
          f = ToCursor(g + 2);
          while (IsSpace(fill, f) && f < Half(fill)) f = ToCursor(f + 1);
        } else {
          if (f == 1) frontStop = true;
          // Half is at most 127, so the parked cursor sits out the rest of the pass.
          f = kFrontParked;
        }
      }
      if (Short(fill) && b >= Half(fill) && !backStop) {
        const Cursor g = SearchBackward(fill, b);
        if (g == 0 || g == 1) {
          if (b <= Half(fill)) backStop = true;
          b = 0;
        } else {
          InsertSpace(fill, g);
          inserted = true;
          // Adding 1 to the parked 255 would wrap to 0 and bring the front cursor back into the
          // pass.
          if (f != kFrontParked) f = ToCursor(f + 1);
          b = ToCursor(g - 1);
          while (IsSpace(fill, b) && b >= Half(fill)) b = ToCursor(b - 1);
        }
      }
    } while (Short(fill) && ((f <= Half(fill) && !frontStop) || (b > Half(fill) && !backStop)));
    if (!inserted) return;
  }
}

}  // namespace

void Justify(const ShortString& source, ShortString& destination, std::uint8_t target,
             JustifyType strategy) {
  // From here on only the destination is touched, so a separate source stays as it was.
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

}  // namespace tavo::reference
