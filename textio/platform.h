// The one place that talks to the operating system: files read and written in large blocks,
// the standard streams, the console (standard error), the command line and a monotonic clock.
// platform_posix.cc and platform_windows.cc implement it; nothing else knows which system runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::platform {

/// An open file: the system's descriptor or handle. A standard stream is borrowed, never closed.
struct File {
  std::intptr_t handle = -1;
  bool borrowed = false;
};

/// The parameters as the program was given them, from parameter 1 on, each unchanged (on
/// Windows taken from the wide command line and held as UTF-8).
std::vector<std::string> CommandLineParameters(int argc, char** argv);

/// Opens an existing file for reading only. False when it cannot be opened or is a directory.
/// "-" and "/dev/stdin" read the standard input the process was given.
[[nodiscard]] bool OpenRead(const std::string& name, File& file);

/// Creates `name`, or empties an existing file of that name, for writing. False on failure.
/// "-", "/dev/stdout" and any name of the file the standard output already writes to write
/// through the standard output, so that an appending redirection is neither reopened nor emptied.
[[nodiscard]] bool CreateWrite(const std::string& name, File& file);

/// Reads up to `size` bytes: the number read, 0 at the end of the file, -1 when the read fails.
/// An interrupted read is retried.
long Read(const File& file, unsigned char* buffer, std::size_t size);

/// Hands all `size` bytes to the file, retrying short and interrupted writes. False when the
/// file accepts no more (a full disk) or the write fails.
[[nodiscard]] bool Write(const File& file, const unsigned char* bytes, std::size_t size);

/// Hands all the bytes of `pieces` to the file in order, as Write does; where the system can, in
/// one call, which lets it take large writes a large page at a time.
[[nodiscard]] bool WriteGathered(const File& file,
                                 std::span<const std::span<const unsigned char>> pieces);

/// Closes the file (a borrowed stream stays open); false when the system reports a failure.
bool Close(File& file);

/// True when both names lead to one existing regular file (the same device and inode, or file
/// identity on Windows): formatting it into itself would empty it while it is read. "-" is the
/// standard input as the input name and the standard output as the output name.
bool SameRegularFile(const std::string& inputName, const std::string& outputName);

/// Writes to the console (standard error, unbuffered): the text shows at once. A console that
/// cannot be written to is no reason to stop formatting a file, so failures are ignored.
void WriteConsole(std::string_view text);

/// Writes to the standard output; false when that fails.
bool WriteStandardOutput(std::string_view text);

/// A monotonic clock in hundredths of a second: unaffected by midnight or clock changes.
std::int64_t MonotonicHundredths();

// ---- The viewer's terminal ----------------------------------------------------------------
// What tavo-view needs beyond the above: whether it writes to a terminal, a terminal that takes
// SGR sequences, the system's line end and the reason of a failure.

/// The line end of text for this system's users: LF, or CR LF on Windows.
#ifdef _WIN32
inline constexpr std::string_view kSystemLineEnd = "\r\n";
#else
inline constexpr std::string_view kSystemLineEnd = "\n";
#endif

/// True when the standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();

/// Makes the terminal on the standard output take SGR sequences: on Windows switches the console
/// to virtual-terminal processing, until RestoreTerminal. False when it cannot.
bool EnableTerminalSequences();

/// Puts back the terminal mode that EnableTerminalSequences found.
void RestoreTerminal();

/// The system's reason for the call that failed last, as a sentence ("No such file or
/// directory."), in UTF-8.
std::string LastFailureReason();
// ---- End of the viewer's terminal ---------------------------------------------------------

}  // namespace tavo::platform
