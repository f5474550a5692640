#include "textio/platform.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

namespace tavo::platform {

// The streams keep their own large buffers under the program's 128-byte blocks, as the disk
// buffers of the system once did: a system call per 128 bytes would cost many times more.
inline constexpr std::size_t kStreamBufferSize = 64 * 1024;

struct File {
  std::FILE* stream;
};

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

File* Wrap(std::FILE* stream) {
  if (std::setvbuf(stream, nullptr, _IOFBF, kStreamBufferSize) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return new File{stream};
}

}  // namespace

File* OpenRead(const std::string& name) {
  std::FILE* stream = name == "/dev/stdin" ? stdin : std::fopen(name.c_str(), "rb");
  if (stream == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  return Wrap(stream);
}

File* CreateWrite(const std::string& name) {
  struct stat named {
  }, standardOutput{};
  const bool isStandardOutput = stat(name.c_str(), &named) == 0 &&
                                fstat(fileno(stdout), &standardOutput) == 0 &&
                                SameInode(named, standardOutput);
  std::FILE* stream = isStandardOutput ? stdout : std::fopen(name.c_str(), "wb");
  if (stream == nullptr) return nullptr;
  return Wrap(stream);
}

long ReadBlock(File* file, unsigned char* buffer, std::size_t size) {
  const std::size_t got = std::fread(buffer, 1, size, file->stream);
  if (got < size && std::ferror(file->stream)) return -1;
  return static_cast<long>(got);
}

bool WriteBlock(File* file, const unsigned char* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, file->stream) == size;
}

bool CloseFile(File* file) {
  const bool flushed = std::fflush(file->stream) == 0;
  const bool closed = std::fclose(file->stream) == 0;
  delete file;
  return flushed && closed;
}

bool SameExistingFile(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && SameInode(a, b);
}

void WriteConsole(std::string_view text) {
  // Standard error is unbuffered, so each write reaches the screen at once. A console that
  // cannot be written to is no reason to stop formatting a file.
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

std::int64_t MonotonicHundredths() {
  using Hundredths = std::chrono::duration<std::int64_t, std::centi>;
  return std::chrono::duration_cast<Hundredths>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavo::platform
