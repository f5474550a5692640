// The one place that talks to the operating system: files read and written in large blocks,
// the standard streams, the console (standard error), the command line, the environment, a
// pager the standard output writes into, threads, the CPUs the process may use and a monotonic
// clock. platform_posix.cc and platform_windows.cc implement it,
// platform.cc what both systems do alike; nothing else knows which system runs. Every call that
// can fail gives its result as a value, with the system's code for a failure. Nothing here
// allocates in a way that can throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace tavo::platform {

/// Releases memory taken by Allocate.
struct FreeMemory {
  void operator()(void* memory) const noexcept;
};

/// `count` objects of a type that needs no destruction, in memory taken from the system without
/// exceptions (the nothrow forms of new throw and catch inside, which itself takes memory).
template <typename T>
using Memory = std::unique_ptr<T[], FreeMemory>;

/// Raw memory for `size` bytes at an address that is a multiple of `alignment` (a power of two),
/// or null when it cannot be had.
void* AllocateMemory(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) noexcept;

/// `count` value-initialised objects (at least one is taken), or null when the memory cannot
/// be had.
template <typename T>
Memory<T> Allocate(std::size_t count) noexcept {
  static_assert(std::is_trivially_destructible_v<T>);
  static_assert(std::is_nothrow_default_constructible_v<T>);
  if (count == 0) count = 1;
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  void* const memory = AllocateMemory(count * sizeof(T), alignof(T));
  if (memory == nullptr) return nullptr;
  T* const objects = static_cast<T*>(memory);
  for (std::size_t i = 0; i < count; ++i) new (objects + i) T();
  return Memory<T>(objects);
}

/// An open file: the system's descriptor or handle. A standard stream is borrowed, never closed.
struct File {
  std::intptr_t handle = -1;
  bool borrowed = false;
};

/// Sets the process up before anything else runs: a write past a file-size limit fails like any
/// other write instead of ending the process (POSIX).
void PrepareProcess();

/// The name that stands for a standard stream: the standard input as an input, the standard
/// output as an output.
inline constexpr std::string_view kStandardStream = "-";

/// The parameters of the command line and the memory they are held in.
struct CommandLine {
  std::span<const std::string_view> parameters;
  Memory<std::string_view> views;
  Memory<char> text;  // the parameters' characters, where the system's are not kept
};

/// The parameters as the program was given them, from parameter 1 on, each unchanged (on
/// Windows taken from the wide command line and held as UTF-8). False when the memory for them
/// cannot be had.
[[nodiscard]] bool ReadCommandLine(int argc, char** argv, CommandLine& commandLine);

/// What a call to the file system gave: success, or failure with the system's code for it
/// (errno, or GetLastError on Windows; 0 where the system gave none, as for a disk that takes
/// no more bytes without saying why).
struct IoResult {
  bool ok = true;
  int error = 0;
  std::size_t bytes = 0;  // for Read: the bytes read, 0 at the end of the file

  explicit operator bool() const { return ok; }
};

inline IoResult Failed(int error) { return IoResult{false, error, 0}; }

/// Opens an existing file for reading only. Fails when it cannot be opened or is a directory.
/// kStandardStream and "/dev/stdin" read the standard input the process was given.
[[nodiscard]] IoResult OpenRead(std::string_view name, File& file);

/// Creates `name`, or empties an existing file of that name, for writing. kStandardStream,
/// "/dev/stdout" and any name of the file the standard output already writes to write through
/// the standard output, so that an appending redirection is neither reopened nor emptied.
[[nodiscard]] IoResult CreateWrite(std::string_view name, File& file);

/// The size of an open regular file; nothing for a pipe, a terminal or another device.
std::optional<std::uint64_t> RegularFileSize(const File& file);

/// Reads up to `size` bytes into `buffer`; `bytes` of the result tells how many were read, 0 at
/// the end of the file. An interrupted read is retried.
[[nodiscard]] IoResult Read(const File& file, unsigned char* buffer, std::size_t size);

/// Hands all `size` bytes to the file, retrying short and interrupted writes. Fails when the
/// file accepts no more (a full disk) or the write fails.
[[nodiscard]] IoResult Write(const File& file, const unsigned char* bytes, std::size_t size);

/// Hands all the bytes of `pieces` to the file in order, as Write does; where the system can, in
/// one call, which lets it take large writes a large page at a time.
[[nodiscard]] IoResult WriteGathered(const File& file,
                                     std::span<const std::span<const unsigned char>> pieces);

/// Closes the file (a borrowed stream stays open).
IoResult Close(File& file);

/// True when both names lead to one existing regular file (the same device and inode, or file
/// identity on Windows): formatting it into itself would empty it while it is read.
/// kStandardStream is the standard input as the input name and the standard output as the
/// output name.
bool SameRegularFile(std::string_view inputName, std::string_view outputName);

/// Writes the pieces to the console (standard error, unbuffered) in one write where the system
/// can: the text shows at once and no other process's text comes between them. A console that
/// cannot be written to is no reason to stop formatting a file, so failures are ignored.
void WriteConsole(std::span<const std::string_view> pieces);

/// Writes the pieces to the standard output.
[[nodiscard]] IoResult WriteStandardOutput(std::span<const std::string_view> pieces);

/// An environment variable's value, in UTF-8, in memory of its own.
struct EnvironmentValue {
  bool set = false;
  Memory<char> text;
  std::size_t length = 0;

  std::string_view View() const { return {text.get(), length}; }
};

/// The value of the environment variable `name` (ASCII); not set when the variable is absent, or
/// when the memory for its value cannot be had.
EnvironmentValue ReadEnvironment(std::string_view name);

/// Sets the environment variable `name` to `value` for this process and the programs it starts.
/// False when it cannot.
bool SetEnvironment(std::string_view name, std::string_view value);

/// Whether users of this system expect a pager when none is named: POSIX systems have less;
/// Windows has none that takes SGR sequences.
#ifdef _WIN32
inline constexpr bool kPagerByDefault = false;
#else
inline constexpr bool kPagerByDefault = true;
#endif

/// A pager that the standard output writes into, and the standard output it stands in for.
struct Pager {
  std::intptr_t process = -1;
  std::intptr_t terminal = -1;  // the standard output before the pager took its place
  bool running = false;
};

/// Starts `command` as a pager that reads a pipe, with this process's standard output and error
/// as its own, and makes the pipe this process's standard output. On POSIX systems a command of
/// words and blanks alone is run directly, so that a program that cannot be found fails here,
/// and any other runs as `sh -c command`; on Windows the command line is run as CreateProcess
/// reads it. While the pager runs, a write after it has ended fails (no SIGPIPE), and the
/// terminal's interrupt key is left to the pager. Fails, with nothing changed, when the pager
/// cannot be started.
[[nodiscard]] IoResult StartPager(std::string_view command, Pager& pager);

/// Ends the pager's input, waits for the pager to end, and gives the standard output and the
/// signals back as StartPager found them.
void ClosePager(Pager& pager);

/// Whether a write failed because the reader of the pipe has gone.
bool IsBrokenPipe(int error);

/// A monotonic clock in hundredths of a second: unaffected by midnight or clock changes.
std::int64_t MonotonicHundredths();

/// How many CPUs this process may run on: the affinity mask, and on Linux the CPU quota of its
/// control group, rounded up. At least 1.
int UsableCpus();

/// A thread of the process, started with a stack of its own size. It stays where it is while
/// it runs: the new thread reads what to run from it.
struct Thread {
  std::uintptr_t handle = 0;
  bool running = false;
  void (*run)(void*) = nullptr;
  void* argument = nullptr;
};

/// Starts `run(argument)` on a new thread with a stack of `stackBytes` (at least the least the
/// system takes). False, with nothing started, when the system cannot start it.
[[nodiscard]] bool StartThread(Thread& thread, void (*run)(void*), void* argument,
                               std::size_t stackBytes);

/// Waits for a started thread to end.
void JoinThread(Thread& thread);

/// True when the standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();

/// True when the standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

/// True when the standard input is a terminal (a console on Windows): its lines are typed.
bool StandardInputIsTerminal();

/// Makes the terminal on the standard output take SGR sequences: on Windows switches the console
/// to virtual-terminal processing, until RestoreTerminal. False when it cannot.
bool EnableTerminalSequences();

/// Puts back the terminal mode that EnableTerminalSequences found.
void RestoreTerminal();

/// The system's words for a failure code, as a sentence in UTF-8: "No such file or directory."
struct Reason {
  char text[256];
  std::size_t length = 0;

  std::string_view View() const { return {text, length}; }
};
Reason ReasonFor(int error);

/// Whether two file names are the same name: byte for byte on POSIX systems, ignoring letter
/// case on Windows, as its file systems do.
bool NamesEqual(std::string_view first, std::string_view second);

}  // namespace tavo::platform
