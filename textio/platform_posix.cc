// The platform layer on Linux and other POSIX systems: descriptors, read(2) and write(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "textio/platform.h"

namespace tavo::platform {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

int Descriptor(const File& file) { return static_cast<int>(file.handle); }

File Borrow(int descriptor) { return File{descriptor, true}; }

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Hands all the bytes of `pieces` to the descriptor in order, retrying short and interrupted
// writes; false when it accepts no more or the write fails.
bool WriteAllGathered(int descriptor, std::span<const std::span<const unsigned char>> pieces) {
  // A few pieces at a time, each group retried from where a short write left it.
  constexpr std::size_t kGroup = 16;
  std::array<iovec, kGroup> vectors;
  while (!pieces.empty()) {
    const std::size_t count = std::min(pieces.size(), kGroup);
    for (std::size_t i = 0; i < count; ++i) {
      vectors[i] = iovec{const_cast<unsigned char*>(pieces[i].data()), pieces[i].size()};
    }
    pieces = pieces.subspan(count);
    iovec* next = vectors.data();
    iovec* const end = next + count;
    while (next != end) {
      const ssize_t put = writev(descriptor, next, static_cast<int>(end - next));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 || (put == 0 && next->iov_len > 0)) return false;
      // Past the pieces written whole, and into the one written in part.
      auto left = static_cast<std::size_t>(put);
      for (; next != end && left >= next->iov_len; ++next) left -= next->iov_len;
      if (next != end) {
        next->iov_base = static_cast<unsigned char*>(next->iov_base) + left;
        next->iov_len -= left;
      }
    }
  }
  return true;
}

bool WriteAll(int descriptor, const unsigned char* bytes, std::size_t size) {
  const std::span<const unsigned char> piece(bytes, size);
  return WriteAllGathered(descriptor, {&piece, 1});
}

// Whether `name` leads to the file the standard output already writes to.
bool IsStandardOutputFile(const std::string& name) {
  struct stat named {};
  struct stat standardOutput {};
  return stat(name.c_str(), &named) == 0 && fstat(kStandardOutput, &standardOutput) == 0 &&
         SameInode(named, standardOutput);
}

}  // namespace

std::vector<std::string> CommandLineParameters(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool OpenRead(const std::string& name, File& file) {
  int descriptor = kStandardInput;
  const bool standardInput = name == "-" || name == "/dev/stdin";
  if (!standardInput) {
    do {
      descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return false;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;  // for the caller's message
    if (!standardInput) close(descriptor);
    errno = reason;
    return false;
  }
  file = standardInput ? Borrow(descriptor) : File{descriptor, false};
  return true;
}

bool CreateWrite(const std::string& name, File& file) {
  if (name == "-" || name == "/dev/stdout" || IsStandardOutputFile(name)) {
    file = Borrow(kStandardOutput);
    return true;
  }
  int descriptor = -1;
  do {
    descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  file = File{descriptor, false};
  return true;
}

long Read(const File& file, unsigned char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(Descriptor(file), buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

bool Write(const File& file, const unsigned char* bytes, std::size_t size) {
  return WriteAll(Descriptor(file), bytes, size);
}

bool WriteGathered(const File& file, std::span<const std::span<const unsigned char>> pieces) {
  return WriteAllGathered(Descriptor(file), pieces);
}

bool Close(File& file) {
  const int descriptor = Descriptor(file);
  const bool borrowed = file.borrowed;
  file = File{};
  if (descriptor < 0 || borrowed) return true;
  // Linux releases the descriptor even when close reports EINTR: never retry it.
  return close(descriptor) == 0 || errno == EINTR;
}

bool SameRegularFile(const std::string& inputName, const std::string& outputName) {
  struct stat input {};
  struct stat output {};
  const bool found =
      (inputName == "-" ? fstat(kStandardInput, &input) : stat(inputName.c_str(), &input)) == 0 &&
      (outputName == "-" ? fstat(kStandardOutput, &output) : stat(outputName.c_str(), &output)) ==
          0;
  return found && S_ISREG(input.st_mode) && SameInode(input, output);
}

void WriteConsole(std::string_view text) {
  (void)WriteAll(kStandardError, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool WriteStandardOutput(std::string_view text) {
  return WriteAll(kStandardOutput, reinterpret_cast<const unsigned char*>(text.data()),
                  text.size());
}

std::int64_t MonotonicHundredths() {
  using Hundredths = std::chrono::duration<std::int64_t, std::centi>;
  return std::chrono::duration_cast<Hundredths>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- The viewer's terminal ----------------------------------------------------------------

bool StandardOutputIsTerminal() { return isatty(kStandardOutput) == 1; }

// Terminals on these systems take SGR sequences as they are.
bool EnableTerminalSequences() { return true; }

void RestoreTerminal() {}

std::string LastFailureReason() { return std::string(std::strerror(errno)) + "."; }

// ---- End of the viewer's terminal ---------------------------------------------------------

}  // namespace tavo::platform
