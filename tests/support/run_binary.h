// Test support: runs the built tavo executable as a user would, with no terminal, and captures
// its exit status and everything it wrote to standard output and standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavo::testing {

struct BinaryRun {
  std::vector<std::string> arguments;
  std::string workingDirectory = ".";
  std::optional<std::string> standardInput;      // piped in; /dev/null when absent
  std::optional<std::string> standardInputFile;  // opened as `< path` instead
  bool standardOutputIsPipe = false;             // otherwise a file of its own
  std::optional<std::string> appendOutputTo;     // standard output opened as `>> path`
  std::optional<long> fileSizeLimit;             // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  std::optional<long> addressSpaceLimit;         // RLIMIT_AS in bytes
  bool standardOutputIsNull = false;             // standard output opened on /dev/null
};

struct BinaryResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  std::string standardOutput;
  std::string standardError;
};

BinaryResult RunTavoBinary(const BinaryRun& run);

}  // namespace tavo::testing
