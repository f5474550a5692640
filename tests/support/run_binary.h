// Test support: runs the built tavo executable, or another one, as a user would, with no
// terminal, and captures its exit status and everything it wrote to standard output and
// standard error; or, on POSIX systems, on a terminal of its own, and captures what that shows.
// run_binary_posix.cc forks and execs it; run_binary_windows.cc starts it with CreateProcessW.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  bool emptyEnvironment = false;  // no environment variables at all, `environment` aside
  // Variables set in the program's environment, or, without a value, taken out of it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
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

/// Runs the program with a new pseudo-terminal of `columns` by `rows` as its standard input,
/// output and error and its controlling terminal, which passes bytes through unchanged (no CR
/// added in front of LF), and waits until the program and everything it started on the terminal
/// have ended. `standardOutput` holds everything the terminal received. Uses the program, its
/// arguments, working directory and environment of `run`, and its `standardInput` as keys typed
/// at the terminal. POSIX only: throws on Windows.
BinaryResult RunOnTerminal(const BinaryRun& run, int columns = 80, int rows = 24);

/// `base` ("NAME=value" entries) with the changes of `run.environment`: each name it lists taken
/// out (compared ignoring letter case where `ignoreCase`), and set again where the last change of
/// that name has a value.
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& base,
                                                   const BinaryRun& run, bool ignoreCase) {
  const auto sameName = [ignoreCase](std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      };
      if (ignoreCase ? lower(entry[i]) != lower(name[i]) : entry[i] != name[i]) return false;
    }
    return true;
  };
  std::vector<std::string> changed;
  for (const std::string& entry : base) {
    bool listed = false;
    for (const auto& [name, value] : run.environment) listed = listed || sameName(entry, name);
    if (!listed) changed.push_back(entry);
  }
  for (std::size_t i = 0; i < run.environment.size(); ++i) {
    const auto& [name, value] = run.environment[i];
    bool changedLater = false;
    for (std::size_t j = i + 1; j < run.environment.size(); ++j) {
      changedLater = changedLater || sameName(run.environment[j].first + "=", name);
    }
    if (value && !changedLater) changed.push_back(name + "=" + *value);
  }
  return changed;
}

}  // namespace tavo::testing
