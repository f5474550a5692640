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
// a target not above the length or an unknown code gives the line back unchanged; and every form
// of the kernel (the portable one, and the SSE2 one where the target has it) finds the line's
// runs of spaces and writes the result from the spaces each run gained.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textutil/justify_reference.h"
#include "textutil/justify.h"
#include "textutil/justify_kernel.h"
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

// The runs of spaces of `text`, each as the index of its first space and its width.
std::vector<std::pair<int, int>> SpaceRunsOf(std::string_view text) {
  std::vector<std::pair<int, int>> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kSpace) continue;
    if (i > 0 && text[i - 1] == kSpace) {
      ++runs.back().second;
    } else {
      runs.emplace_back(static_cast<int>(i), 1);
    }
  }
  return runs;
}

using MarkForm = void (*)(const unsigned char*, std::size_t, tavo::MarkWord*);
using WriteForm = int (*)(const unsigned char*, int, const tavo::SpaceRuns&, const std::uint8_t*,
                          int, unsigned char*);

// One form of the kernels on `line`, read from a buffer of exactly its length: the runs read from
// the marks it makes, and the result it writes, into a buffer of exactly the result's length,
// from what each run gained in `result`.
void CheckKernelForm(MarkForm mark, WriteForm write, const char* name, const ShortString& line,
                     const ShortString& result, int target, int strategy) {
  const std::vector<unsigned char> text(line.chars.begin(), line.chars.begin() + line.length);
  std::vector<tavo::MarkWord> marks(tavo::MarkWordsFor(text.size()));
  mark(text.data(), text.size(), marks.data());
  tavo::SpaceRuns runs;
  tavo::FindSpaceRuns({text.data(), text.size(), marks.data(), 0}, runs);
  const std::vector<std::pair<int, int>> before = SpaceRunsOf(tavo::View(line));
  const std::vector<std::pair<int, int>> after = SpaceRunsOf(tavo::View(result));
  bool same = runs.count == static_cast<int>(before.size());
  for (int k = 0; same && k < runs.count; ++k) {
    same = runs.bound[2 * k] == before[k].first &&
           runs.bound[2 * k + 1] == before[k].first + before[k].second;
  }
  if (!same) Fail(name, line, target, strategy, result);
  std::vector<std::uint8_t> added(before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    added[k] = static_cast<std::uint8_t>(after[k].second - before[k].second);
  }
  std::vector<unsigned char> out(result.length);
  const int written = write(text.data(), line.length, runs, added.data(), 0, out.data());
  if (written != result.length || !std::equal(out.begin(), out.end(), result.chars.begin())) {
    Fail(name, line, target, strategy, result);
  }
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
  CheckKernelForm(tavo::mark_kernel::portable::MarkBytes,
                  tavo::justify_kernel::portable::WriteWidened, "portable kernel differs", line,
                  separate, target, code);
#if TAVO_SSE2
  CheckKernelForm(tavo::mark_kernel::sse2::MarkBytes,
                  tavo::justify_kernel::sse2::WriteWidened, "SSE2 kernel differs", line, separate,
                  target, code);
#endif
  return 0;
}
