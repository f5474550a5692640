// Time per line of Justify: typical paragraph lines of 50 to 70 characters widened to the
// default column count, and the worst case, a two-word line widened to 255 characters; and
// JustifyInto on the typical lines and on a few thousand varied lines of 40 to 72 characters,
// which the branch predictor cannot learn as it learns a dozen. Justify and JustifyInto mark each
// line themselves; JustifyMarked, as the line layout calls it, takes lines already marked, as a
// block's lines are, with the slack every line buffer has behind it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "textutil/justify.h"
#include "textutil/mark_kernel.h"
#include "textutil/short_string.h"

namespace tavo {
namespace {

// The default column count: each typical line below gains 3 to 12 spaces.
constexpr std::uint8_t kTypicalTarget = 73;
constexpr std::uint8_t kWorstTarget = 255;
// The default column count less the default margin, as the line layout asks for.
constexpr std::uint8_t kVariedTarget = 69;

const char* const kTypicalLines[] = {
    "The index of a menu entry shows how the lines are filled between",
    "words when the text of a guide is widened to the column count of",
    "the page. Each short line stays as it is, and a directive line",
    "starts in column one, so that the reader sees the help screen",
    "in the order the source file gives. A margin of four spaces is put",
    "in front of every ordinary line; display codes take no column",
    "on the screen and are left out of the width of the line, while",
    "the doubled caret shows as one caret. Commands embedded in the",
    "text change the settings from the line that carries them on: the",
    "fill strategy, the column count, the margin and whether lines are",
    "justified at all. A line inside a paragraph is widened by single",
    "spaces put into the gaps between its words until it is as long",
};

std::vector<ShortString> TypicalLines() {
  std::vector<ShortString> lines;
  for (const char* line : kTypicalLines) lines.push_back(MakeShort(line));
  return lines;
}

void SetLineCounter(benchmark::State& state, std::size_t lines_per_iteration) {
  state.counters["time_per_line"] = benchmark::Counter(
      static_cast<double>(lines_per_iteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_JustifyTypical(benchmark::State& state, JustifyType strategy) {
  const std::vector<ShortString> lines = TypicalLines();
  ShortString destination;
  for (auto _ : state) {
    for (const ShortString& line : lines) {
      Justify(line, destination, kTypicalTarget, strategy);
      benchmark::DoNotOptimize(destination);
    }
  }
  SetLineCounter(state, lines.size());
}

// JustifyInto over `lines`, each widened toward `target`.
void TimeJustifyInto(benchmark::State& state, const std::vector<ShortString>& lines,
                     std::uint8_t target, JustifyType strategy) {
  std::array<unsigned char, kMaxShortLength> out;
  for (auto _ : state) {
    for (const ShortString& line : lines) {
      benchmark::DoNotOptimize(
          JustifyInto(line.chars.data(), line.length, target, strategy, out.data()));
      benchmark::ClobberMemory();
    }
  }
  SetLineCounter(state, lines.size());
}

void BM_JustifyIntoTypical(benchmark::State& state, JustifyType strategy) {
  TimeJustifyInto(state, TypicalLines(), kTypicalTarget, strategy);
}

// JustifyMarked over `lines`, each marked once before the timing, as a block is.
void TimeJustifyMarked(benchmark::State& state, const std::vector<ShortString>& lines,
                       std::uint8_t target, JustifyType strategy) {
  std::vector<std::array<MarkWord, MarkWordsFor(kMaxShortLength)>> marks(lines.size());
  std::vector<MarkedText> marked;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    MarkBytes(lines[i].chars.data(), lines[i].length, marks[i].data());
    marked.push_back({lines[i].chars.data(), lines[i].length, marks[i].data(), 0});
  }
  std::array<unsigned char, kMaxShortLength + kLineSlack> out;
  for (auto _ : state) {
    for (const MarkedText& line : marked) {
      benchmark::DoNotOptimize(JustifyMarked(line, target, strategy, kLineSlack, out.data()));
      benchmark::ClobberMemory();
    }
  }
  SetLineCounter(state, lines.size());
}

void BM_JustifyMarkedTypical(benchmark::State& state, JustifyType strategy) {
  TimeJustifyMarked(state, TypicalLines(), kTypicalTarget, strategy);
}

// Lines of words from a short list, 40 to 72 characters long, from a fixed-seed generator.
std::vector<ShortString> VariedLines() {
  constexpr int kLines = 4096;
  static const char* const kWords[] = {
      "the",   "index", "of",     "a",      "menu", "entry",   "shows",   "how",
      "lines", "are",   "filled", "words",  "when", "text",    "is",      "source",
      "guide", "short", "column", "margin", "page", "right",   "to",      "in",
      "with",  "for",   "each",   "next",   "back", "between", "command", "option",
  };
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  const auto next = [&](std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  };
  std::vector<ShortString> lines;
  for (int i = 0; i < kLines; ++i) {
    const std::size_t length = 40 + next(33);
    std::string line;
    for (std::string word = kWords[next(std::size(kWords))]; line.size() + word.size() < length;
         word = kWords[next(std::size(kWords))]) {
      if (!line.empty()) line += ' ';
      line += word;
    }
    lines.push_back(MakeShort(line));
  }
  return lines;
}

void BM_JustifyIntoVaried(benchmark::State& state, JustifyType strategy) {
  TimeJustifyInto(state, VariedLines(), kVariedTarget, strategy);
}

void BM_JustifyTwoWordsTo255(benchmark::State& state, JustifyType strategy) {
  const ShortString line = MakeShort("aa bb");
  ShortString destination;
  for (auto _ : state) {
    Justify(line, destination, kWorstTarget, strategy);
    benchmark::DoNotOptimize(destination);
  }
  SetLineCounter(state, 1);
}

BENCHMARK_CAPTURE(BM_JustifyTypical, L, JustifyType::L);
BENCHMARK_CAPTURE(BM_JustifyTypical, C, JustifyType::C);
BENCHMARK_CAPTURE(BM_JustifyTypical, R, JustifyType::R);
BENCHMARK_CAPTURE(BM_JustifyTypical, O, JustifyType::O);
BENCHMARK_CAPTURE(BM_JustifyIntoTypical, L, JustifyType::L);
BENCHMARK_CAPTURE(BM_JustifyIntoTypical, C, JustifyType::C);
BENCHMARK_CAPTURE(BM_JustifyIntoTypical, R, JustifyType::R);
BENCHMARK_CAPTURE(BM_JustifyIntoTypical, O, JustifyType::O);
BENCHMARK_CAPTURE(BM_JustifyMarkedTypical, L, JustifyType::L);
BENCHMARK_CAPTURE(BM_JustifyMarkedTypical, C, JustifyType::C);
BENCHMARK_CAPTURE(BM_JustifyMarkedTypical, R, JustifyType::R);
BENCHMARK_CAPTURE(BM_JustifyMarkedTypical, O, JustifyType::O);
BENCHMARK_CAPTURE(BM_JustifyIntoVaried, L, JustifyType::L);
BENCHMARK_CAPTURE(BM_JustifyIntoVaried, C, JustifyType::C);
BENCHMARK_CAPTURE(BM_JustifyIntoVaried, R, JustifyType::R);
BENCHMARK_CAPTURE(BM_JustifyIntoVaried, O, JustifyType::O);
BENCHMARK_CAPTURE(BM_JustifyTwoWordsTo255, L, JustifyType::L);
BENCHMARK_CAPTURE(BM_JustifyTwoWordsTo255, C, JustifyType::C);
BENCHMARK_CAPTURE(BM_JustifyTwoWordsTo255, R, JustifyType::R);
BENCHMARK_CAPTURE(BM_JustifyTwoWordsTo255, O, JustifyType::O);

}  // namespace
}  // namespace tavo
