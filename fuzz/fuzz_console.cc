// Fuzz target for the console: any names and option text through tavo's and tavo-view's whole
// runs, their console text captured; and any bytes through TakeConsolePiece.
//
// Input layout: the first byte chooses the run (bit 0: tavo-view, else tavo; bit 1: a file by
// the first parameter's name exists; bit 2: a directory by the second one's exists); the bytes
// behind it are the parameters, split at every NUL, as no command line can hold one. Every '/'
// of a file name becomes '_', so that the runs touch nothing but a scratch directory, their
// working directory; the standard input is empty and the standard output goes nowhere.
//
// Checked: no console line holds a C0 control, DEL, a byte 0x80-0x9F outside a well-formed
// UTF-8 sequence or the UTF-8 form of a C1 control; and on the input as one text, the console
// form escapes exactly the bytes that a strict UTF-8 decoder finds forbidden, each as \xHH, and
// spells every other byte as it stands.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "textio/console.h"
#include "view/view_run.h"

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_console: %s:", what);
  for (const char c : detail) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

// The length of the well-formed UTF-8 sequence at `text[i]` and its code point, decoded on its
// own terms: the value from the bits, then its range for the length; 0 where none starts.
std::size_t Decode(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  }
  if (length == 0 || i + length > text.size()) return 0;
  codePoint = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kLeast[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// For each byte of `text`, whether the console must not show it as it stands.
std::vector<bool> Forbidden(std::string_view text) {
  std::vector<bool> forbidden(text.size(), false);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t c = 0;
    const std::size_t length = byte >= 0x80 ? Decode(text, i, c) : 0;
    if (length > 0) {
      if (c >= 0x80 && c <= 0x9F) forbidden[i] = forbidden[i + 1] = true;
      i += length;
      continue;
    }
    forbidden[i] = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
    ++i;
  }
  return forbidden;
}

void CheckConsoleForm(std::string_view text) {
  const std::vector<bool> forbidden = Forbidden(text);
  std::size_t at = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view piece = tavo::TakeConsolePiece(rest);
    if (piece.empty()) Fail("an empty piece", text);
    if (text.size() - rest.size() <= at) Fail("a piece that took no byte", text);
    const std::size_t taken = text.size() - rest.size() - at;
    if (piece.data() == text.data() + at) {
      if (piece.size() != taken) Fail("a run that is not the bytes it took", text);
      for (std::size_t k = at; k < at + taken; ++k) {
        if (forbidden[k]) Fail("a forbidden byte shown as it stands", text.substr(k));
      }
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[at]));
      if (taken != 1 || piece != escape) Fail("an escape that is not the byte's", text.substr(at));
      if (!forbidden[at]) Fail("an allowed byte escaped", text.substr(at));
    }
    at += taken;
  }
}

// The console text of a run: LF ends each line, and nothing in a line is forbidden.
void CheckConsole(std::string_view console) {
  const std::vector<bool> forbidden = Forbidden(console);
  for (std::size_t i = 0; i < console.size(); ++i) {
    if (forbidden[i] && console[i] != '\n') Fail("a forbidden byte on the console", console);
  }
}

// Redirects a standard stream to `descriptor` while it lives.
class Redirect {
 public:
  Redirect(int stream, int descriptor) : stream_(stream), saved_(dup(stream)) {
    if (saved_ < 0 || dup2(descriptor, stream) < 0) Fail("cannot redirect a stream");
  }
  ~Redirect() {
    dup2(saved_, stream_);
    close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int stream_;
  int saved_;
};

// Empties the working directory.
void ClearWorkingDirectory() {
  DIR* const dir = opendir(".");
  if (dir == nullptr) Fail("cannot read the scratch directory");
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (unlink(entry->d_name) != 0) rmdir(entry->d_name);
  }
  closedir(dir);
}

bool Makeable(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int console = memfd_create("fuzz-console", 0);
  static const int nowhere = open("/dev/null", O_RDWR);
  static const bool inScratch = [] {
    char scratch[] = "fuzz-console-XXXXXX";  // in the fuzzer's own working directory
    return mkdtemp(scratch) != nullptr && chdir(scratch) == 0;
  }();
  if (console < 0 || nowhere < 0 || !inScratch) Fail("cannot set up");
  if (size == 0) return 0;

  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckConsoleForm(bytes);

  const bool view = (data[0] & 1) != 0;
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    words.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // tavo's option text may hold a '/'; its names and every parameter of tavo-view are names.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!view && i >= 2) break;
    for (char& c : words[i]) c = c == '/' ? '_' : c;
  }
  ClearWorkingDirectory();
  if ((data[0] & 2) != 0 && Makeable(words[0])) {
    const int file = open(words[0].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
      (void)write(file, "one two\r\nthree\r\n", 16);
      close(file);
    }
  }
  if ((data[0] & 4) != 0 && words.size() > 1 && Makeable(words[1])) {
    mkdir(words[1].c_str(), 0755);
  }
  const std::vector<std::string_view> parameters(words.begin(), words.end());

  if (ftruncate(console, 0) != 0 || lseek(console, 0, SEEK_SET) != 0) Fail("cannot reset");
  {
    const Redirect input(kStandardInput, nowhere);
    const Redirect output(kStandardOutput, nowhere);
    const Redirect error(kStandardError, console);
    if (view) {
      (void)tavo::RunView(parameters);
    } else {
      (void)tavo::RunTavo(parameters);
    }
  }
  std::string written;
  char chunk[4096];
  for (ssize_t got; (got = pread(console, chunk, sizeof chunk, written.size())) > 0;) {
    written.append(chunk, static_cast<std::size_t>(got));
  }
  CheckConsole(written);
  return 0;
}
