// The one place that talks to the operating system: files (through C streams), the console
// (standard error) and the clock. Everything else in the program is plain code over these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavo::platform {

/// An open file. Opaque outside this module.
struct File;

/// Opens an existing file for reading. Null when it cannot be opened or is a directory.
/// "/dev/stdin" reads the standard input the process was given.
File* OpenRead(const std::string& name);

/// Creates `name`, or empties an existing file of that name, for writing (mode 0666 less the
/// umask). Null on failure. A name that leads to the standard output (same device and inode)
/// writes through it instead, so that an appending redirection is neither reopened nor emptied.
File* CreateWrite(const std::string& name);

/// Reads up to `size` bytes into `buffer`: the number read, 0 at the end of the file, or -1 when
/// the read fails.
long ReadBlock(File* file, unsigned char* buffer, std::size_t size);

/// Hands `size` bytes over to the file. False when fewer were accepted (a full disk) or on error.
bool WriteBlock(File* file, const unsigned char* bytes, std::size_t size);

/// Flushes and closes the file; false when the final flush or the close fails.
bool CloseFile(File* file);

/// True when both names lead to one existing file: the same device and inode, so that a link
/// or another spelling of the path is recognised.
bool SameExistingFile(const std::string& first, const std::string& second);

/// Writes to the console (standard error, unbuffered): the text shows at once.
void WriteConsole(std::string_view text);

/// A monotonic clock in hundredths of a second: unaffected by midnight or clock changes.
std::int64_t MonotonicHundredths();

}  // namespace tavo::platform
