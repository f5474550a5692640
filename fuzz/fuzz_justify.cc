// Fuzz target for Justify and JustifyInto: any line, any target, any strategy code, compared with
// the step-by-step reference that inserts one space at a time.
//
// Input layout: byte 1 is the target; byte 2 the strategy, where a byte with bit 2 clear selects
// strategy (byte & 3), so that the digits '0' to '3' are L, C, R and O, and any other byte is
// passed as it is, an unknown code; the rest, cut to 255 bytes, is the line.
//
// Checked on every input: Justify into a separate destination, Justify in place and JustifyInto
// (from a buffer of exactly the line into one of exactly the promised room) all give what the
// reference gives; only spaces are inserted, each into a run of spaces the line already has; the
// result is never shorter than the line nor longer than the larger of its length and the target;
// and a target not above the length or an unknown code gives the line back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/textutil/justify_reference.h"
#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace {

using tavo::JustifyType;
using tavo::ShortString;

constexpr std::size_t kHeaderBytes = 2;
constexpr unsigned char kStrategySelectBit = 4;
constexpr unsigned char kStrategyMask = 3;
constexpr unsigned char kSpace = ' ';

[[noreturn]] void Fail(const char* what, const ShortString& line, int target, int strategy,
                       const ShortString& result) {
  std::fprintf(stderr,
               "fuzz_justify: %s\n  target %d, strategy %d\n  line   (%d) '%s'\n"
               "  result (%d) '%s'\n",
               what, target, strategy, line.length, tavo::ToString(line).c_str(), result.length,
               tavo::ToString(result).c_str());
  std::abort();
}

// Each run of spaces shrunk to one space: equal for the line and the result exactly when every
// inserted space went into a run the line already had.
std::string CollapseSpaceRuns(std::string_view text) {
  std::string collapsed;
  for (const char c : text) {
    if (c == kSpace && !collapsed.empty() && collapsed.back() == kSpace) continue;
    collapsed += c;
  }
  return collapsed;
}

// Whether `result` is `line` with nothing but spaces added.
bool OnlySpacesAdded(std::string_view line, std::string_view result) {
  std::size_t matched = 0;
  for (const char c : result) {
    if (matched < line.size() && c == line[matched]) {
      ++matched;
    } else if (c != kSpace) {
      return false;
    }
  }
  return matched == line.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const std::uint8_t target = data[0];
  const std::uint8_t strategyByte = data[1];
  const std::uint8_t code =
      (strategyByte & kStrategySelectBit) == 0 ? strategyByte & kStrategyMask : strategyByte;
  const auto strategy = static_cast<JustifyType>(code);
  const ShortString line = tavo::MakeShort(
      std::string_view(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes));

  // A destination that holds stale text of its own, which Justify must replace entirely.
  ShortString separate = tavo::MakeShort(std::string(200, '#'));
  tavo::Justify(line, separate, target, strategy);
  ShortString same = line;
  tavo::Justify(same, same, target, strategy);
  ShortString expected;
  tavo::reference::Justify(line, expected, target, strategy);
  const std::vector<unsigned char> text(line.chars.begin(), line.chars.begin() + line.length);
  std::vector<unsigned char> out(std::max<int>(line.length, target));
  const int written = tavo::JustifyInto(text.data(), line.length, target, strategy, out.data());

  const std::string_view before = tavo::View(line);
  const std::string_view after = tavo::View(separate);
  if (!(separate == expected)) Fail("differs from the reference", line, target, code, separate);
  if (!(same == separate)) Fail("source as destination differs", line, target, code, same);
  if (written != separate.length ||
      !std::equal(out.begin(), out.begin() + written, separate.chars.begin())) {
    Fail("JustifyInto differs", line, target, code, separate);
  }
  if (separate.length < line.length) Fail("result shorter", line, target, code, separate);
  if (separate.length > std::max<int>(line.length, target)) {
    Fail("result longer than the target", line, target, code, separate);
  }
  if (!OnlySpacesAdded(before, after)) Fail("not only spaces added", line, target, code, separate);
  if (CollapseSpaceRuns(before) != CollapseSpaceRuns(after)) {
    Fail("a space inserted outside a gap", line, target, code, separate);
  }
  if ((target <= line.length || code > kStrategyMask) && !(separate == line)) {
    Fail("changed although nothing was to be done", line, target, code, separate);
  }
  return 0;
}
