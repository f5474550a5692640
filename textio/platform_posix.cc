// The platform layer on Linux and other POSIX systems: descriptors, read(2) and write(2),
// POSIX threads, posix_spawn for the pager.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "textio/platform.h"

extern char** environ;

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

// A name as the system calls take it: copied with its terminating NUL into memory of its own,
// not onto the stack, which a process may have little of (a path can be PATH_MAX bytes long).
struct PathName {
  Memory<char> text;
};

bool ToPathName(std::string_view name, PathName& path) {
  path.text = Allocate<char>(name.size() + 1);
  if (path.text == nullptr) {
    errno = ENOMEM;
    return false;
  }
  std::memcpy(path.text.get(), name.data(), name.size());
  path.text[name.size()] = '\0';
  return true;
}

bool StatName(std::string_view name, struct stat& info) {
  PathName path;
  return ToPathName(name, path) && stat(path.text.get(), &info) == 0;
}

// The pieces handed to one writev: few, so that their vectors take little of the stack.
constexpr std::size_t kPiecesPerWrite = 16;

// Hands all the bytes of `pieces` to the descriptor in order, retrying short and interrupted
// writes; fails when it accepts no more or the write fails.
IoResult WriteAllGathered(int descriptor, std::span<const std::span<const unsigned char>> pieces) {
  // A few pieces at a time, each group retried from where a short write left it.
  std::array<iovec, kPiecesPerWrite> vectors;
  while (!pieces.empty()) {
    const std::size_t count = std::min(pieces.size(), kPiecesPerWrite);
    for (std::size_t i = 0; i < count; ++i) {
      vectors[i] = iovec{const_cast<unsigned char*>(pieces[i].data()), pieces[i].size()};
    }
    pieces = pieces.subspan(count);
    iovec* next = vectors.data();
    iovec* const end = next + count;
    while (next != end) {
      const ssize_t put = writev(descriptor, next, static_cast<int>(end - next));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return Failed(errno);
      if (put == 0 && next->iov_len > 0) return Failed(0);  // takes no more, with no reason
      // Past the pieces written whole, and into the one written in part.
      auto left = static_cast<std::size_t>(put);
      for (; next != end && left >= next->iov_len; ++next) left -= next->iov_len;
      if (next != end) {
        next->iov_base = static_cast<unsigned char*>(next->iov_base) + left;
        next->iov_len -= left;
      }
    }
  }
  return {};
}

// The text pieces as byte pieces, a group at a time, for one gathered write each.
IoResult WriteAllText(int descriptor, std::span<const std::string_view> texts) {
  std::array<std::span<const unsigned char>, kPiecesPerWrite> pieces;
  while (!texts.empty()) {
    const std::size_t count = std::min(texts.size(), kPiecesPerWrite);
    for (std::size_t i = 0; i < count; ++i) {
      pieces[i] = {reinterpret_cast<const unsigned char*>(texts[i].data()), texts[i].size()};
    }
    if (const IoResult written = WriteAllGathered(descriptor, {pieces.data(), count}); !written) {
      return written;
    }
    texts = texts.subspan(count);
  }
  return {};
}

// Whether `name` leads to the file the standard output already writes to.
bool IsStandardOutputFile(std::string_view name) {
  struct stat named {};
  struct stat standardOutput {};
  return StatName(name, named) && fstat(kStandardOutput, &standardOutput) == 0 &&
         SameInode(named, standardOutput);
}

// Up to `size` - 1 bytes of a small system file, NUL-terminated; false when it cannot be read.
bool ReadSmallFile(const char* name, char* text, std::size_t size) {
  const int descriptor = open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  std::size_t filled = 0;
  for (;;) {
    const ssize_t got = read(descriptor, text + filled, size - 1 - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == size - 1) break;
  }
  close(descriptor);
  text[filled] = '\0';
  return filled > 0;
}

// The whole number at the front of `text`, or nothing ("max" says no limit).
std::optional<long> LeadingNumber(const char* text) {
  long value = 0;
  const auto [after, error] = std::from_chars(text, text + std::strlen(text), value);
  if (error != std::errc() || after == text) return std::nullopt;
  return value;
}

// Whole CPUs that a quota of CPU time per period allows, rounded up; 0 for no limit.
int CpusOfQuota(std::optional<long> quota, std::optional<long> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return 0;
  return static_cast<int>(std::min<long>((*quota + *period - 1) / *period, INT_MAX));
}

// The CPUs that a cgroup v2 "cpu.max" file ("max 100000" or "QUOTA PERIOD") allows.
int CpusOfLimitFile(const char* name) {
  char limit[128];
  if (!ReadSmallFile(name, limit, sizeof limit)) return 0;
  const char* period = std::strchr(limit, ' ');
  return period == nullptr ? 0 : CpusOfQuota(LeadingNumber(limit), LeadingNumber(period + 1));
}

// The smallest CPU quota set on the process's cgroup v2 group or a group above it; 0 where none
// is set or the groups cannot be read.
int CgroupCpuQuota() {
  constexpr std::string_view kRoot = "/sys/fs/cgroup";
  constexpr std::string_view kLimit = "/cpu.max";
  constexpr std::size_t kMembershipSize = 4096;
  // Off the stack, which a process may have little of.
  const Memory<char> text = Allocate<char>(kMembershipSize + PATH_MAX);
  if (text == nullptr) return 0;
  char* const membership = text.get();
  char* const path = membership + kMembershipSize;
  if (!ReadSmallFile("/proc/self/cgroup", membership, kMembershipSize)) return 0;
  // The unified hierarchy's line is "0::/path".
  const char* line = std::strstr(membership, "0::/");
  if (line == nullptr || (line != membership && line[-1] != '\n')) return 0;
  const std::string_view group(line + 3, std::strcspn(line + 3, "\n"));
  if (kRoot.size() + group.size() + kLimit.size() >= PATH_MAX) return 0;
  std::memcpy(path, kRoot.data(), kRoot.size());
  std::memcpy(path + kRoot.size(), group.data(), group.size());
  std::size_t length = kRoot.size() + group.size();
  int least = 0;
  for (;;) {
    while (length > kRoot.size() && path[length - 1] == '/') --length;
    std::memcpy(path + length, kLimit.data(), kLimit.size());
    path[length + kLimit.size()] = '\0';
    const int cpus = CpusOfLimitFile(path);
    if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
    if (length <= kRoot.size()) return least;
    while (length > kRoot.size() && path[length - 1] != '/') --length;  // up one group
  }
}

// The CPU quota of a cgroup v1 "cpu" hierarchy, where a container sees its own group.
int CgroupV1CpuQuota() {
  char quota[64];
  char period[64];
  if (!ReadSmallFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", quota, sizeof quota) ||
      !ReadSmallFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us", period, sizeof period)) {
    return 0;
  }
  return CpusOfQuota(LeadingNumber(quota), LeadingNumber(period));
}

// `text` with a NUL behind it, in memory of its own; null when the memory cannot be had.
Memory<char> Terminated(std::string_view text) {
  Memory<char> copy = Allocate<char>(text.size() + 1);
  if (copy != nullptr) std::memcpy(copy.get(), text.data(), text.size());
  return copy;
}

// Characters that make a command line the shell's to read: quotes, expansions, redirections,
// separators and patterns. A command without them is words and blanks.
constexpr std::string_view kShellCharacters = "|&;<>()$`\\\"'*?[]#~=%{}!\n";
constexpr std::string_view kBlanks = " \t";

// The signal dispositions that StartPager changed, to be put back.
struct sigaction savedBrokenPipe {};
struct sigaction savedInterrupt {};
struct sigaction savedQuit {};

}  // namespace

void FreeMemory::operator()(void* memory) const noexcept { std::free(memory); }

void* AllocateMemory(std::size_t size, std::size_t alignment) noexcept {
  alignment = std::max(alignment, alignof(std::max_align_t));
  if (size > SIZE_MAX - alignment) return nullptr;
  // aligned_alloc takes a size that is a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void PrepareProcess() {
  // Past a file-size limit write(2) then fails with EFBIG, which ends the run with its message.
  signal(SIGXFSZ, SIG_IGN);
}

bool ReadCommandLine(int argc, char** argv, CommandLine& commandLine) {
  const std::size_t count = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  commandLine.views = Allocate<std::string_view>(count);
  if (commandLine.views == nullptr) return false;
  for (std::size_t i = 0; i < count; ++i) commandLine.views[i] = argv[i + 1];
  commandLine.parameters = {commandLine.views.get(), count};
  return true;
}

IoResult OpenRead(std::string_view name, File& file) {
  int descriptor = kStandardInput;
  const bool standardInput = name == kStandardStream || name == "/dev/stdin";
  if (!standardInput) {
    PathName path;
    if (!ToPathName(name, path)) return Failed(errno);
    do {
      descriptor = open(path.text.get(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return Failed(errno);
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
    if (!standardInput) close(descriptor);
    return Failed(reason);
  }
  file = standardInput ? Borrow(descriptor) : File{descriptor, false};
  return {};
}

IoResult CreateWrite(std::string_view name, File& file) {
  if (name == kStandardStream || name == "/dev/stdout" || IsStandardOutputFile(name)) {
    file = Borrow(kStandardOutput);
    return {};
  }
  PathName path;
  if (!ToPathName(name, path)) return Failed(errno);
  int descriptor = -1;
  do {
    descriptor = open(path.text.get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return Failed(errno);
  file = File{descriptor, false};
  return {};
}

std::optional<std::uint64_t> RegularFileSize(const File& file) {
  struct stat info {};
  if (fstat(Descriptor(file), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

IoResult Read(const File& file, unsigned char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(Descriptor(file), buffer, size);
    if (got >= 0) return IoResult{true, 0, static_cast<std::size_t>(got)};
    if (errno != EINTR) return Failed(errno);
  }
}

IoResult Write(const File& file, const unsigned char* bytes, std::size_t size) {
  const std::span<const unsigned char> piece(bytes, size);
  return WriteAllGathered(Descriptor(file), {&piece, 1});
}

IoResult WriteGathered(const File& file, std::span<const std::span<const unsigned char>> pieces) {
  return WriteAllGathered(Descriptor(file), pieces);
}

IoResult Close(File& file) {
  const int descriptor = Descriptor(file);
  const bool borrowed = file.borrowed;
  file = File{};
  if (descriptor < 0 || borrowed) return {};
  // Linux releases the descriptor even when close reports EINTR: never retry it.
  if (close(descriptor) == 0 || errno == EINTR) return {};
  return Failed(errno);
}

bool SameRegularFile(std::string_view inputName, std::string_view outputName) {
  struct stat input {};
  struct stat output {};
  const bool found = (inputName == kStandardStream ? fstat(kStandardInput, &input) == 0
                                                   : StatName(inputName, input)) &&
                     (outputName == kStandardStream ? fstat(kStandardOutput, &output) == 0
                                                    : StatName(outputName, output));
  return found && S_ISREG(input.st_mode) && SameInode(input, output);
}

void WriteConsole(std::span<const std::string_view> pieces) {
  (void)WriteAllText(kStandardError, pieces);
}

IoResult WriteStandardOutput(std::span<const std::string_view> pieces) {
  return WriteAllText(kStandardOutput, pieces);
}

int UsableCpus() {
  int cpus = 0;
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
#endif
  if (cpus <= 0) cpus = static_cast<int>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L));
#if defined(__linux__)
  int quota = CgroupCpuQuota();
  if (quota == 0) quota = CgroupV1CpuQuota();
  if (quota > 0) cpus = std::min(cpus, quota);
#endif
  return std::max(cpus, 1);
}

bool StartThread(Thread& thread, void (*run)(void*), void* argument, std::size_t stackBytes) {
  static_assert(sizeof(pthread_t) <= sizeof thread.handle);
  struct Trampoline {
    static void* Run(void* started) {
      const Thread& self = *static_cast<const Thread*>(started);
      self.run(self.argument);
      return nullptr;
    }
  };
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const std::size_t least = static_cast<std::size_t>(std::max(sysconf(_SC_THREAD_STACK_MIN), 0L));
  thread.run = run;
  thread.argument = argument;
  pthread_t id{};
  const bool started = pthread_attr_setstacksize(&attributes, std::max(stackBytes, least)) == 0 &&
                       pthread_create(&id, &attributes, &Trampoline::Run, &thread) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  thread.handle = static_cast<std::uintptr_t>(id);
  thread.running = true;
  return true;
}

void JoinThread(Thread& thread) {
  if (!thread.running) return;
  pthread_join(static_cast<pthread_t>(thread.handle), nullptr);
  thread.running = false;
}

bool StandardOutputIsTerminal() { return isatty(kStandardOutput) == 1; }

bool StandardErrorIsTerminal() { return isatty(kStandardError) == 1; }

bool StandardInputIsTerminal() { return isatty(kStandardInput) == 1; }

// Terminals on these systems take SGR sequences as they are.
bool EnableTerminalSequences() { return true; }

void RestoreTerminal() {}

Reason ReasonFor(int error) {
  Reason reason;
  // The GNU strerror_r gives its text back, maybe not in the buffer; the POSIX one fills it.
  const auto words = [&](auto result) -> const char* {
    if constexpr (std::is_same_v<decltype(result), int>) {
      return result == 0 ? reason.text : "Unknown error";
    } else {
      return result;
    }
  };
  const char* const text = words(strerror_r(error, reason.text, sizeof reason.text));
  // Room for the full stop behind the words.
  reason.length = std::min(std::strlen(text), sizeof reason.text - 1);
  std::memmove(reason.text, text, reason.length);
  reason.text[reason.length++] = '.';
  return reason;
}

bool NamesEqual(std::string_view first, std::string_view second) { return first == second; }

EnvironmentValue ReadEnvironment(std::string_view name) {
  EnvironmentValue value;
  const Memory<char> terminated = Terminated(name);
  const char* const found = terminated != nullptr ? getenv(terminated.get()) : nullptr;
  if (found == nullptr) return value;
  const std::size_t length = std::strlen(found);
  value.text = Allocate<char>(length);
  if (value.text == nullptr) return value;
  std::memcpy(value.text.get(), found, length);
  value.length = length;
  value.set = true;
  return value;
}

bool SetEnvironment(std::string_view name, std::string_view value) {
  const Memory<char> terminatedName = Terminated(name);
  const Memory<char> terminatedValue = Terminated(value);
  return terminatedName != nullptr && terminatedValue != nullptr &&
         setenv(terminatedName.get(), terminatedValue.get(), 1) == 0;
}

IoResult StartPager(std::string_view command, Pager& pager) {
  // The words of the command, each ended by a NUL where a blank stood, or the shell's.
  const Memory<char> text = Terminated(command);
  const Memory<char*> words = Allocate<char*>(command.size() / 2 + 4);
  if (text == nullptr || words == nullptr) return Failed(ENOMEM);
  static char shell[] = "/bin/sh";
  static char shellCommand[] = "-c";
  std::size_t count = 0;
  if (command.find_first_of(kShellCharacters) != std::string_view::npos) {
    words[count++] = shell;
    words[count++] = shellCommand;
    words[count++] = text.get();
  } else {
    for (std::size_t at = command.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = command.find_first_not_of(kBlanks, at)) {
      words[count++] = text.get() + at;
      at = std::min(command.find_first_of(kBlanks, at), command.size());
      text[at] = '\0';
    }
  }
  if (count == 0) return Failed(ENOENT);
  words[count] = nullptr;

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return Failed(errno);
  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  if (error == 0) {
    error = posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], kStandardInput);
    pid_t child = 0;
    if (error == 0) error = posix_spawnp(&child, words[0], &actions, nullptr, words.get(), environ);
    posix_spawn_file_actions_destroy(&actions);
    pager.process = child;
  }
  close(pipeEnds[0]);
  const int terminal = error == 0 ? fcntl(kStandardOutput, F_DUPFD_CLOEXEC, 0) : -1;
  if (error == 0 && (terminal < 0 || dup2(pipeEnds[1], kStandardOutput) < 0)) error = errno;
  close(pipeEnds[1]);
  if (error != 0) {
    // A pager that started without its pipe reads its end at once and ends.
    if (terminal >= 0) close(terminal);
    if (pager.process > 0) waitpid(static_cast<pid_t>(pager.process), nullptr, 0);
    pager = Pager{};
    return Failed(error);
  }
  pager.terminal = terminal;
  pager.running = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &savedBrokenPipe);
  sigaction(SIGINT, &ignore, &savedInterrupt);
  sigaction(SIGQUIT, &ignore, &savedQuit);
  return {};
}

void ClosePager(Pager& pager) {
  if (!pager.running) return;
  // Putting the terminal back closes the pipe's last writing end: the pager sees its end.
  dup2(static_cast<int>(pager.terminal), kStandardOutput);
  close(static_cast<int>(pager.terminal));
  int status = 0;
  while (waitpid(static_cast<pid_t>(pager.process), &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGPIPE, &savedBrokenPipe, nullptr);
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
  pager = Pager{};
}

bool IsBrokenPipe(int error) { return error == EPIPE; }

}  // namespace tavo::platform
