#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/personality.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavo::testing {

namespace {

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
                            char** argv) {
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
  char* noVariables[] = {nullptr};
  if (run.emptyEnvironment) {
    execve(program, argv, noVariables);
  } else {
    execv(program, argv);
  }
  _exit(127);
}

}  // namespace

BinaryResult RunTavoBinary(const BinaryRun& run) {
  ScopedTempDir capture;
  const std::string program = run.program.value_or(TAVO_BINARY);
  std::vector<std::string> words{program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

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
  const int out = run.standardOutputIsNull   ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                  : run.standardOutputIsPipe || run.standardOutputReaderGone ? outPipe[1]
                  : run.appendOutputTo
                      ? open(run.appendOutputTo->c_str(), kWrite | O_APPEND, 0644)
                      : open(capture.Path("stdout").c_str(), kWrite | O_TRUNC, 0644);
  const int err = open(capture.Path("stderr").c_str(), kWrite | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot set up standard streams");

  signal(SIGPIPE, SIG_IGN);  // a child that stops reading early must not end the test
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) ExecChild(run, program.c_str(), in, out, err, argv.data());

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

}  // namespace tavo::testing
