// What both programs show on the console and how they end: the exit statuses, the texts and the
// version lines both print, and the console line, written whole with the system's line end.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/platform.h"

namespace tavo {

enum ExitStatus : int {
  kExitOk = 0,
  kExitInputNotFound = 1,
  kExitCannotCreate = 2,
  kExitDiskIo = 3,
  kExitSameFile = 4,
  kExitNoMemory = 5,
  kExitUsage = 64,  // a command-line usage error, as sysexits.h has it
};

/// The release, set once for the whole build from the project's version.
inline constexpr std::string_view kVersion = TAVO_VERSION;
inline constexpr std::string_view kNotice = "(C) The TAVO authors";

inline constexpr std::string_view kFileNotFound[] = {"File ", " not found."};  // around the name
inline constexpr std::string_view kDiskIoError = "Disk IO Error.";
inline constexpr std::string_view kNotEnoughMemory = "Not enough memory.";

/// The line end of text for this system's users, on the console and in the texts written to
/// the standard output: LF, or CR LF on Windows.
#ifdef _WIN32
inline constexpr std::string_view kSystemLineEnd = "\r\n";
#else
inline constexpr std::string_view kSystemLineEnd = "\n";
#endif

/// Text from outside the program, such as a file name or option text, to be shown on the console.
struct Outside {
  std::string_view text;
};

/// One piece of console text: the program's own, or text from outside it.
struct ConsolePiece {
  constexpr ConsolePiece(std::string_view own) : text(own) {}
  constexpr ConsolePiece(const char* own) : text(own) {}
  constexpr ConsolePiece(Outside outside) : text(outside.text), outside(true) {}

  std::string_view text;
  bool outside = false;
};

/// Writes the pieces to the console in one write, with a line end behind them when `endLine`.
void WriteConsolePieces(std::span<const ConsolePiece> pieces, bool endLine);

/// One line of the console: the pieces and the system's line end, in one write, with no heap:
/// it also reports that memory ran out.
inline void WriteConsoleLine(std::initializer_list<ConsolePiece> pieces) {
  WriteConsolePieces({pieces.begin(), pieces.size()}, true);
}

/// The line that follows a failure's message: the system's reason for `error`, where it gave one.
void WriteReasonLine(int error);

/// Writes each of `lines` and a line end behind it, to the standard output or to the console.
platform::IoResult WriteTextLines(std::span<const std::string_view> lines, bool toStandardOutput);

/// `--version`: the program's name and the release, then the notice, on the standard output.
platform::IoResult WriteVersion(std::string_view program);

}  // namespace tavo
