// Time per line of RenderHeldLines, as tavo-view --format renders the lines that tavo lays out:
// a few thousand lines of 60 to 78 characters, in a margin or widened by doubled spaces, about
// one word in ten in a display code, held 16 KiB at a time, rendered as SGR text, plain text and
// a page. The run of the whole viewer, reading and formatting included, is timed by
// bench/throughput.sh; this one times the renderer alone, with no input or output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/render.h"

namespace tavo {
namespace {

constexpr std::size_t kHeldBytes = 16 * 1024;
constexpr int kLines = 4000;

// A small fixed-seed generator: the same lines on every machine and every run.
struct Lcg {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::uint32_t Next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
};

const char* const kWords[] = {"the",   "index", "of",      "a",     "menu",   "entry",  "shows",
                              "how",   "lines", "filled",  "words", "source", "guide",  "reader",
                              "short", "page",  "between", "help",  "screen", "column", "margin"};

std::string Word(Lcg& random) {
  const std::string word = kWords[random.Next(sizeof kWords / sizeof kWords[0])];
  switch (random.Next(40)) {
    case 0:
      return "^B" + word + "^N";
    case 1:
      return "^U" + word + "^N";
    case 2:
      return "^A1F" + word + "^N";
    case 3:
      return word + "^^";
    default:
      return word;
  }
}

// The lines as tavo writes them, each ended by CR LF, cut into pieces of at most kHeldBytes at
// line ends, as the viewer holds them.
std::vector<std::string> HeldText() {
  Lcg random;
  std::vector<std::string> held(1);
  for (int i = 0; i < kLines; ++i) {
    const bool margin = random.Next(2) == 0;
    std::string line = margin ? "    " : "";
    const std::size_t length = 60 + random.Next(19);
    while (line.size() < length) {
      if (line.size() > (margin ? 4u : 0u)) line += margin ? " " : "  ";
      line += Word(random);
    }
    line += "\r\n";
    if (held.back().size() + line.size() > kHeldBytes) held.emplace_back();
    held.back() += line;
  }
  return held;
}

void BM_RenderHeld(benchmark::State& state, ViewFormat format) {
  const std::vector<std::string> held = HeldText();
  ViewSettings settings;
  settings.format = format;
  const LineRenderer renderer = MakeLineRenderer(settings);
  std::size_t heldBytes = 0;
  for (const std::string& piece : held) heldBytes += piece.size();
  // Room for the whole rendering: a page's spans take the most, under eight bytes a character.
  std::vector<char> out(8 * heldBytes + kLongestRenderedLine);
  for (auto _ : state) {
    std::size_t written = 0;
    for (const std::string& piece : held) {
      std::string_view rest = piece;
      while (!rest.empty()) {
        const HeldRendering done =
            RenderHeldLines(renderer, rest, out.data() + written, out.size() - written);
        if (done.taken == 0) {
          state.SkipWithError("no room for the rendering");
          return;
        }
        rest.remove_prefix(done.taken);
        written += done.written;
      }
    }
    benchmark::DoNotOptimize(written);
  }
  state.counters["time_per_line"] = benchmark::Counter(
      kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_RenderHeld, Terminal, ViewFormat::kTerminal);
BENCHMARK_CAPTURE(BM_RenderHeld, Plain, ViewFormat::kPlain);
BENCHMARK_CAPTURE(BM_RenderHeld, Html, ViewFormat::kHtml);

}  // namespace
}  // namespace tavo
