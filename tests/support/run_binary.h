// Test support: runs the built tavo executable, or another one, as a user would, with no
// terminal, and captures its exit status and everything it wrote to standard output and
// standard error.
// run_binary_posix.cc forks and execs it; run_binary_windows.cc starts it with CreateProcessW.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavo::testing {

struct BinaryRun {
  std::optional<std::string> program;  // the executable to run; the built tavo when absent
  std::vector<std::string> arguments;
  std::string workingDirectory = ".";
  std::optional<std::string> standardInput;   // piped in; /dev/null when absent
  std::optional<std::string> inputFrom;       // standard input opened as `< path` instead
  bool standardOutputIsPipe = false;          // otherwise a file of its own
  bool standardOutputReaderGone = false;      // a pipe whose reading end is closed
  bool standardOutputIsNull = false;          // standard output opened on the null device
  std::optional<std::string> appendOutputTo;  // standard output opened as `>> path`
  std::optional<long> fileSizeLimit;      // RLIMIT_FSIZE in bytes, SIGXFSZ at its default (POSIX)
  std::optional<long> addressSpaceLimit;  // RLIMIT_AS in bytes (POSIX)
  std::optional<long> stackLimit;         // RLIMIT_STACK in bytes (POSIX)
  // The stack's top where the system puts it without randomising the address space, so that a
  // run has the same room below its environment every time (Linux). A system that refuses it
  // ends the run before it starts, with status kSetupRefused.
  bool fixedStackTop = false;
  bool oneCpu = false;            // bound to one of the CPUs the test may use (Linux)
  bool emptyEnvironment = false;  // no environment variables at all
};

/// The exit status of a run whose setup the system refused.
inline constexpr int kSetupRefused = 125;

struct BinaryResult {
  int exitStatus = -1;        // -1 when the process did not exit normally
  int terminatingSignal = 0;  // the signal that ended it, if one did (POSIX)
  std::string standardOutput;
  std::string standardError;
};

/// Throws std::runtime_error when the run cannot be set up, or asks for what the system lacks.
BinaryResult RunTavoBinary(const BinaryRun& run);

}  // namespace tavo::testing
