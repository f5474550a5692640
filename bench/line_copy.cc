// The floor for a line filter, as bench/throughput.sh times TAVO against it: reads the standard
// input in blocks of 64 KiB, finds the end of each line (CR LF, a lone CR or a lone LF) with
// memchr, and copies each line with CR LF behind it into a buffer of 64 KiB, which it writes to
// the standard output whenever the next line might not fit. No line is cut or changed.
// Usage: line_copy [IN] > OUT  (the standard input without IN)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

bool WriteAll(const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(STDOUT_FILENO, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The first CR or LF in [from, to), or `to`.
std::size_t LineEnd(const unsigned char* bytes, std::size_t from, std::size_t to) {
  const void* const lf = std::memchr(bytes + from, '\n', to - from);
  const std::size_t lfAt = lf != nullptr ? static_cast<const unsigned char*>(lf) - bytes : to;
  const void* const cr = std::memchr(bytes + from, '\r', lfAt - from);
  return cr != nullptr ? static_cast<const unsigned char*>(cr) - bytes : lfAt;
}

}  // namespace

int main(int argc, char** argv) {
  const int input = argc > 1 ? open(argv[1], O_RDONLY) : STDIN_FILENO;
  if (input < 0) return 1;
  // The input block holds a partial line carried over from the one before, so it may grow to
  // hold the longest line.
  std::vector<unsigned char> in(kBlock);
  std::vector<unsigned char> out(kBlock);
  std::size_t filled = 0;
  std::size_t used = 0;
  bool ended = false;
  while (!ended) {
    if (filled == in.size()) in.resize(2 * in.size());
    const ssize_t got = read(input, in.data() + filled, in.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 3;
    ended = got == 0;
    filled += static_cast<std::size_t>(got);
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = LineEnd(in.data(), start, filled);
      if (end == filled && !ended) break;        // the line goes on in the next block
      if (end == filled && start == end) break;  // nothing behind the last line end
      std::size_t next = end;
      if (next < filled)
        next += in[next] == '\r' && next + 1 < filled && in[next + 1] == '\n' ? 2 : 1;
      // A CR at the end of the block may yet be followed by its LF.
      if (next == filled && in[end] == '\r' && !ended) break;
      const std::size_t length = end - start;
      if (out.size() - used < length + 2) {
        if (!WriteAll(out.data(), used)) return 3;
        used = 0;
        if (out.size() < length + 2) out.resize(length + 2);
      }
      std::memcpy(out.data() + used, in.data() + start, length);
      out[used + length] = '\r';
      out[used + length + 1] = '\n';
      used += length + 2;
      start = next;
      if (start == filled) break;
    }
    std::memmove(in.data(), in.data() + start, filled - start);
    filled -= start;
  }
  return WriteAll(out.data(), used) ? 0 : 3;
}
