// Writes a deterministic NG source corpus of about the requested size to standard output:
// paragraphs of 40-72-character lines, blank lines, directive lines, display codes and a few
// embedded commands, every line ended by CR LF. Usage: make_corpus MEGABYTES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A small fixed-seed generator: the same corpus on every machine and every run.
struct Lcg {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint32_t Next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
};

const char* const kWords[] = {
    "the",    "index",   "of",     "a",       "menu",   "entry",   "shows",  "how",
    "lines",  "are",     "filled", "between", "words",  "when",    "text",   "is",
    "source", "guide",   "reader", "short",   "column", "margin",  "page",   "right",
    "left",   "centre",  "help",   "screen",  "topic",  "command", "option", "file",
    "and",    "to",      "in",     "with",    "for",    "each",    "next",   "back",
};

std::string Word(Lcg& random) {
  std::string word = kWords[random.Next(sizeof kWords / sizeof kWords[0])];
  switch (random.Next(40)) {
    case 0: return "^B" + word + "^N";
    case 1: return "^U" + word + "^N";
    case 2: return "^A1F" + word + "^N";
    case 3: return word + "^^";
    default: return word;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
  const std::uint64_t target = static_cast<std::uint64_t>(megabytes) * 1'000'000;
  Lcg random;
  std::string chunk;
  std::uint64_t written = 0;
  while (written < target) {
    chunk.clear();
    if (random.Next(4) == 0) chunk += "!short: topic " + std::to_string(random.Next(1000)) + "\r\n";
    if (random.Next(10) == 0) chunk += "^X^T" + std::string(1, "LCRO"[random.Next(4)]) + "\r\n";
    const std::uint32_t lines = 2 + random.Next(9);
    for (std::uint32_t i = 0; i < lines; ++i) {
      const std::uint32_t length = 40 + random.Next(33);
      std::string line = random.Next(8) == 0 ? "  " : "";
      for (std::string word = Word(random); line.size() + word.size() < length;
           word = Word(random)) {
        if (!line.empty() && line.back() != ' ') line += ' ';
        line += word;
      }
      if (random.Next(50) == 0) line += " ^J";
      chunk += line + "\r\n";
    }
    chunk += "\r\n";
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    written += chunk.size();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
