// A pager for the tests of tavo-view's pager: records what it was started with and what it read,
// and shows nothing. `record_pager RECORD [ARGUMENTS]` reads its standard input to its end, or,
// with RECORD_PAGER_BYTES=N in its environment, only N bytes of it before it quits, as a user
// who presses q early; then it writes to the file RECORD:
//   LESS=<the variable's value, or "(unset)">
//   ARGS=<the ARGUMENTS, each behind a space>
//   TERMINAL=<1 when its standard output is a terminal, else 0>
// and then every byte it read.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* const bytes = std::getenv("RECORD_PAGER_BYTES");
  const long limit = bytes != nullptr ? std::atol(bytes) : -1;
  std::string read;
  char chunk[4096];
  while (limit < 0 || static_cast<long>(read.size()) < limit) {
    const std::size_t wanted =
        limit < 0 ? sizeof chunk
                  : std::min(sizeof chunk, static_cast<std::size_t>(limit) - read.size());
    const ssize_t got = ::read(0, chunk, wanted);
    if (got <= 0) break;
    read.append(chunk, static_cast<std::size_t>(got));
  }
  std::string record = "LESS=";
  const char* const less = std::getenv("LESS");
  record += less != nullptr ? less : "(unset)";
  record += "\nARGS=";
  for (int i = 2; i < argc; ++i) (record += ' ') += argv[i];
  record += "\nTERMINAL=";
  record += isatty(1) == 1 ? "1" : "0";
  record += '\n';
  record += read;
  std::FILE* const file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 3;
  const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  return std::fclose(file) == 0 && written ? 0 : 4;
}
