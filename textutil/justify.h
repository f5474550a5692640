// Justify: widens a line to a target length by inserting single spaces into the gaps between
// its words, by one of four fill strategies. The exact placement of every space, stops
// included, is part of the file format users rely on; the strategies work out how many spaces
// each run of spaces gains and write the line once.
#pragma once

#include <cstdint>
#include <optional>

#include "textutil/mark_kernel.h"
#include "textutil/short_string.h"

namespace tavo {

/// The fill strategy code. Any other value of the underlying byte selects no strategy.
enum class JustifyType : std::uint8_t { L = 0, C = 1, R = 2, O = 3 };

/// The strategy named by a capital letter R, L, C or O; nothing for any other character.
std::optional<JustifyType> JustifyTypeForLetter(unsigned char letter);

/// `destination` becomes `source` widened toward `target` characters. Only spaces are inserted,
/// never at or above the target; a target not above the length, a line without a gap or an
/// unknown strategy leaves the copy unchanged. Strategies C and O may stop short of the target.
/// `source` and `destination` may be the same variable.
void Justify(const ShortString& source, ShortString& destination, std::uint8_t target,
             JustifyType strategy);

/// Bytes behind a line that JustifyMarked may read and write when they are there, to move a
/// line in whole pieces: every buffer of the program that lines are read from or written to
/// has this many behind its end.
inline constexpr int kLineSlack = static_cast<int>(kVectorBytes);

/// Justify on a line that has its marks, the marks of the block it lies in or its own: writes
/// its characters, widened toward `target` by `strategy`, to `out` and returns how many it
/// wrote, as JustifyInto does. It reads and writes nothing beyond the line and `out`'s share but
/// the `slack` bytes behind each (0 or kLineSlack), which the caller's buffers have.
int JustifyMarked(const MarkedText& line, std::uint8_t target, JustifyType strategy, int slack,
                  unsigned char* out);

/// Justify on a bare buffer: writes the `length` (0 to 255) characters at `text`, widened
/// toward `target` by `strategy`, to `out` and returns how many it wrote, from `length` up to
/// the larger of `length` and `target`. `out` must have room for that many and must not overlap
/// `text`. An unknown strategy copies the text unchanged.
int JustifyInto(const unsigned char* text, int length, std::uint8_t target, JustifyType strategy,
                unsigned char* out);

}  // namespace tavo
