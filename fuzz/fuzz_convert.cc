// Fuzz target for the whole formatter: option text and file bytes through ParseOptions and
// ConvertFile, with files kept in memory.
//
// Input layout: when a LF stands within the first 256 bytes, the bytes in front of it are the
// option text (split into parameters at every byte from 0 to 32, as a command line is) and the
// bytes behind it are the input file; otherwise the whole input is the file and there are no
// options.
//
// Each input is converted three times: with a spool budget so small that a burst follows every
// few lines, with the full budget, and with the full budget on several threads in small chunks.
// Checked: all runs succeed, write the same bytes and count the same lines, cut lines and bytes
// behind a Ctrl-Z; the output is lines of at most 255 characters, each ended by CR LF, with no
// Ctrl-Z; it has no more lines than the input has, and exactly as many when no line carries "^X";
// the characters that are neither spaces nor line ends appear in the input, in the same order;
// and in a file without a caret, which has no commands, each output line holds the characters
// other than spaces of its input line, all of them unless the margin in front pushes the line
// past 255.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "driver/run_state.h"
#include "textio/output_spool.h"
#include "textutil/short_string.h"

namespace {

constexpr std::size_t kMaxOptionText = 255;
constexpr std::size_t kMaxShort = tavo::kMaxShortLength;
constexpr unsigned char kLastSeparator = 32;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = 26;
constexpr char kSpace = ' ';

// Room for one longest line and three empty lines: the spool writes a burst every few lines.
constexpr std::size_t kTinyBudget = tavo::kLargestSpooledLine + 3 * 2;

// On several threads the input is cut into chunks of the smallest size, so that an input of a
// few kilobytes crosses several chunk boundaries.
constexpr int kWorkers = 3;
constexpr std::size_t kSmallestChunk = 1024;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_convert: %s%s%.*s\n", what, detail.empty() ? "" : ": ",
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// An anonymous in-memory file and the name through which the formatter opens it.
struct MemoryFile {
  int fd = -1;
  std::string name;
};

MemoryFile MakeMemoryFile(const char* label) {
  MemoryFile file;
  file.fd = memfd_create(label, 0);
  if (file.fd < 0) Fail("memfd_create failed");
  file.name = "/proc/self/fd/" + std::to_string(file.fd);
  return file;
}

void Replace(const MemoryFile& file, std::string_view bytes) {
  if (ftruncate(file.fd, 0) != 0) Fail("ftruncate failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        pwrite(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put <= 0) Fail("pwrite failed");
    done += static_cast<std::size_t>(put);
  }
}

std::string ReadWhole(const MemoryFile& file) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = pread(file.fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
    if (got < 0) Fail("pread failed");
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

std::vector<std::string> SplitParameters(std::string_view text) {
  std::vector<std::string> parameters;
  std::string current;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= kLastSeparator) {
      if (!current.empty()) parameters.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parameters.push_back(current);
  return parameters;
}

// The lines as the reader hands them over: it stops at the first Ctrl-Z, a line ends at CR LF,
// a lone CR or a lone LF, each line keeps its first 255 characters less trailing spaces, and
// there is always a first line, even in an empty file.
std::vector<std::string> ReaderLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t position = 0;
  do {
    const std::size_t end = std::min(text.find_first_of("\r\n", position), text.size());
    std::string line(text.substr(position, std::min<std::size_t>(end - position, kMaxShort)));
    while (!line.empty() && line.back() == kSpace) line.pop_back();
    lines.push_back(line);
    position = end;
    if (position < text.size() && text[position++] == kCarriageReturn && position < text.size() &&
        text[position] == kLineFeed) {
      ++position;
    }
  } while (position < text.size());
  return lines;
}

bool CarriesCommandOnly(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '^' && (text[i + 1] == 'X' || text[i + 1] == 'x')) return true;
  }
  return false;
}

std::string WithoutSpaces(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != kSpace) kept += c;
  }
  return kept;
}

std::string WithoutSpacesAndLineEnds(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != kSpace && c != kCarriageReturn && c != kLineFeed) kept += c;
  }
  return kept;
}

bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t matched = 0;
  for (const char c : whole) {
    if (matched < part.size() && c == part[matched]) ++matched;
  }
  return matched == part.size();
}

// The output split into lines; fails unless every line is at most 255 characters and ends in
// CR LF.
std::vector<std::string_view> OutputLines(std::string_view output) {
  std::vector<std::string_view> lines;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == kCtrlZ) Fail("Ctrl-Z in the output");
    if (output[i] != kCarriageReturn) continue;
    if (i + 1 >= output.size() || output[i + 1] != kLineFeed) Fail("CR without LF");
    if (i - lineStart > kMaxShort) Fail("line longer than 255", output.substr(lineStart));
    lines.push_back(output.substr(lineStart, i - lineStart));
    ++i;
    lineStart = i + 1;
  }
  if (lineStart != output.size()) Fail("last line without CR LF", output.substr(lineStart));
  return lines;
}

// The output file and what the run counted: lines, lines cut, the first cut, what a Ctrl-Z
// left out.
struct Converted {
  std::string output;
  std::string counts;
};

Converted Convert(const MemoryFile& out, const std::vector<std::string_view>& parameters,
                  std::size_t budget, int workers = 0) {
  tavo::RunState run;
  tavo::ParseOptions(parameters, run);
  const int status = tavo::ConvertFile(run, budget, workers, kSmallestChunk);
  if (status != tavo::kExitOk) Fail("ConvertFile failed", std::to_string(status));
  const std::string counts =
      std::to_string(run.counts.lineCount) + " " + std::to_string(run.counts.cutLines) + " " +
      std::to_string(run.counts.firstCutLine) + " " + std::to_string(run.ctrlZ.found) + " " +
      std::to_string(run.ctrlZ.atLineStart) + " " + std::to_string(run.ctrlZ.bytesAfter) + " " +
      std::to_string(run.ctrlZ.otherBytesAfter);
  return {ReadWhole(out), counts};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MemoryFile in = MakeMemoryFile("fuzz-convert-in");
  static const MemoryFile out = MakeMemoryFile("fuzz-convert-out");

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view options;
  std::string_view file = bytes;
  if (const std::size_t lf = bytes.substr(0, kMaxOptionText + 1).find(kLineFeed);
      lf != std::string_view::npos) {
    options = bytes.substr(0, lf);
    file = bytes.substr(lf + 1);
  }

  const std::vector<std::string> split = SplitParameters(options);
  std::vector<std::string_view> parameters = {in.name, out.name};
  parameters.insert(parameters.end(), split.begin(), split.end());
  Replace(in, file);

  tavo::RunState parsed;
  tavo::ParseOptions(parameters, parsed);
  const Converted bursts = Convert(out, parameters, kTinyBudget);
  const Converted alone = Convert(out, parameters, tavo::kSpoolBudget);
  if (bursts.output != alone.output) Fail("output depends on the spool budget");
  const Converted shared = Convert(out, parameters, tavo::kSpoolBudget, kWorkers);
  if (shared.output != alone.output) {
    Fail("output on several threads differs from the output on one");
  }
  if (bursts.counts != alone.counts || shared.counts != alone.counts) {
    Fail("counts differ between runs",
         alone.counts + " / " + bursts.counts + " / " + shared.counts);
  }
  const std::string& whole = alone.output;

  const std::string_view read = file.substr(0, file.find(kCtrlZ));
  const std::vector<std::string_view> outputLines = OutputLines(whole);
  const std::vector<std::string> inputLines = ReaderLines(read);
  if (outputLines.size() > inputLines.size()) Fail("more output lines than input lines");
  if (!CarriesCommandOnly(read) && outputLines.size() != inputLines.size()) {
    Fail("a line went missing although no line carries ^X");
  }
  if (!IsSubsequence(WithoutSpacesAndLineEnds(whole), WithoutSpacesAndLineEnds(read))) {
    Fail("output characters that the input does not have in that order");
  }
  if (read.find('^') == std::string_view::npos) {
    for (std::size_t i = 0; i < outputLines.size(); ++i) {
      const std::string kept = WithoutSpaces(outputLines[i]);
      const std::string given = WithoutSpaces(inputLines[i]);
      const bool fits = inputLines[i].size() + parsed.format.margin <= kMaxShort;
      if (fits ? kept != given : given.compare(0, kept.size(), kept) != 0) {
        Fail("characters of a line lost or changed", outputLines[i]);
      }
    }
  }
  return 0;
}
