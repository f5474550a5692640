#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/personality.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/run_binary.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tavo::testing {

namespace {

// The environment of the test process with the run's changes, and the pointers execve takes.
struct ChildEnvironment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;

  explicit ChildEnvironment(const BinaryRun& run) {
    std::vector<std::string> base;
    for (char** entry = environ; !run.emptyEnvironment && *entry != nullptr; ++entry) {
      base.emplace_back(*entry);
    }
    entries = ChangedEnvironment(base, run, false);
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
};

// The program's words, as execve takes them.
struct ChildArguments {
  std::vector<std::string> words;
  std::vector<char*> pointers;

  ChildArguments(const std::string& program, const std::vector<std::string>& arguments) {
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
  }
};

std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  return bytes;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;  // the child stopped reading; its result tells the rest
    done += static_cast<std::size_t>(put);
  }
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(const BinaryRun& run, const char* program, int in, int out, int err,
                            char** argv, char** envp) {
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // The program runs with the signal dispositions a shell gives it.
  signal(SIGPIPE, SIG_DFL);
  if (run.fileSizeLimit) {
    // The default action of a write past the limit ends the process: the program must turn it
    // into a failed write itself.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{static_cast<rlim_t>(*run.fileSizeLimit),
                       static_cast<rlim_t>(*run.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (run.addressSpaceLimit) {
    const rlimit limit{static_cast<rlim_t>(*run.addressSpaceLimit),
                       static_cast<rlim_t>(*run.addressSpaceLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (run.fixedStackTop || run.oneCpu) {
#if defined(__linux__)
    const int persona = personality(0xffffffff);
    if (run.fixedStackTop && (persona == -1 || personality(persona | ADDR_NO_RANDOMIZE) == -1)) {
      _exit(kSetupRefused);
    }
    cpu_set_t allowed;
    if (run.oneCpu && sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(kSetupRefused);
    for (int cpu = 0; run.oneCpu && cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(kSetupRefused);
      break;
    }
#else
    _exit(kSetupRefused);
#endif
  }
  if (chdir(run.workingDirectory.c_str()) != 0) _exit(126);
  // Last, as this process itself runs on the stack it limits.
  if (run.stackLimit) {
    const rlimit limit{static_cast<rlim_t>(*run.stackLimit), static_cast<rlim_t>(*run.stackLimit)};
    setrlimit(RLIMIT_STACK, &limit);
  }
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

BinaryResult RunTavoBinary(const BinaryRun& run) {
  ScopedTempDir capture;
  const std::string program = run.program.value_or(TAVO_BINARY);
  ChildArguments argv(program, run.arguments);
  ChildEnvironment envp(run);

  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  // Every descriptor is close-on-exec: the child keeps only its three standard streams, so a
  // pipe sees its end as soon as one side is done.
  if (run.standardInput && pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if ((run.standardOutputIsPipe || run.standardOutputReaderGone) &&
      pipe2(outPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (run.standardOutputReaderGone) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }
  constexpr int kWrite = O_WRONLY | O_CREAT | O_CLOEXEC;
  const char* inputPath = run.inputFrom ? run.inputFrom->c_str() : "/dev/null";
  const int in = run.standardInput ? inPipe[0] : open(inputPath, O_RDONLY | O_CLOEXEC);
  const int out = run.standardOutputIsNull ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                  : run.standardOutputIsPipe || run.standardOutputReaderGone ? outPipe[1]
                  : run.appendOutputTo
                      ? open(run.appendOutputTo->c_str(), kWrite | O_APPEND, 0644)
                      : open(capture.Path("stdout").c_str(), kWrite | O_TRUNC, 0644);
  const int err = open(capture.Path("stderr").c_str(), kWrite | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot set up standard streams");

  signal(SIGPIPE, SIG_IGN);  // a child that stops reading early must not end the test
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ExecChild(run, program.c_str(), in, out, err, argv.pointers.data(), envp.pointers.data());
  }

  close(in);
  close(out);
  close(err);
  if (run.standardInput) {
    WriteAll(inPipe[1], *run.standardInput);
    close(inPipe[1]);
  }
  BinaryResult result;
  if (run.standardOutputIsPipe) {
    result.standardOutput = ReadAll(outPipe[0]);
    close(outPipe[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.terminatingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (!run.standardOutputIsPipe && !run.standardOutputReaderGone && !run.appendOutputTo &&
      !run.standardOutputIsNull) {
    result.standardOutput = ReadBytes(capture.Path("stdout"));
  }
  result.standardError = ReadBytes(capture.Path("stderr"));
  return result;
}

BinaryResult RunOnTerminal(const BinaryRun& run, int columns, int rows) {
  const std::string program = run.program.value_or(TAVO_BINARY);
  ChildArguments argv(program, run.arguments);
  ChildEnvironment envp(run);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int terminal = -1;
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    // In the child: only async-signal-safe calls until exec. Output bytes pass unchanged.
    termios modes{};
    if (tcgetattr(0, &modes) == 0) {
      modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(0, TCSANOW, &modes);
    }
    signal(SIGPIPE, SIG_DFL);
    if (chdir(run.workingDirectory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.pointers.data(), envp.pointers.data());
    _exit(127);
  }
  // The keys wait in the terminal's queue until the program reads them.
  if (run.standardInput) WriteAll(terminal, *run.standardInput);
  // Read until every process on the terminal has closed it: Linux then fails the read with EIO.
  BinaryResult result;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.standardOutput.append(chunk, static_cast<std::size_t>(got));
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.terminatingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

}  // namespace tavo::testing
