// What both programs show on the console and how they end: the exit statuses, the texts and the
// version lines both print, and the console line, written whole with the system's line end, its
// text from outside the program in a form that no terminal takes for a command.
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

/// Text of the program's own that is made while it runs: figures, the system's reasons.
struct Own {
  std::string_view text;
};

/// One piece of console text: the program's own, or text from outside it. Own text is a
/// constant (a literal, a constexpr view) or marked Own: text only known at run time, as a name
/// is, does not compile as own text by mistake.
struct ConsolePiece {
  consteval ConsolePiece(std::string_view own) : text(own) {}
  consteval ConsolePiece(const char* own) : text(own) {}
  constexpr ConsolePiece(Own own) : text(own.text) {}
  constexpr ConsolePiece(Outside outside) : text(outside.text), outside(true) {}

  std::string_view text;
  bool outside = false;
};

/// The console form of outside text, one piece at a time: removes the next piece's bytes from
/// the front of `text` (not empty) and gives the piece, a view into `text` or into a constant
/// table. The pieces of all the calls until `text` is empty spell every byte of it as it stands
/// but these, each as `\xHH` (a backslash, x and two upper-case hex digits):
/// - a C0 control, 0x00 to 0x1F (tab included), and DEL, 0x7F;
/// - a byte 0x80 to 0x9F that continues no well-formed UTF-8 sequence. The sequences are read
///   from the front of `text`, as Unicode defines them: C2-DF, then one of 80-BF; E0 A0-BF,
///   E1-EC 80-BF, ED 80-9F or EE-EF 80-BF, then one of 80-BF; F0 90-BF, F1-F3 80-BF or F4 80-8F,
///   then two of 80-BF. A lead that starts none (C0, C1, F5-FF, an overlong form, a surrogate,
///   beyond U+10FFFF, or a sequence cut short by another byte or by the end of `text`) is a
///   byte alone, and reading goes on at the byte behind it: E0 80 80 shows as E0 \x80\x80;
/// - both bytes of the UTF-8 form of a C1 control, U+0080 to U+009F: C2 9B shows as \xC2\x9B.
/// Everything else stays, well-formed UTF-8 (C4 9B, `ě`), other bytes from A0 on (Latin-1 E9)
/// and the backslash included: the form is for reading and cannot be read back.
std::string_view TakeConsolePiece(std::string_view& text);

/// Writes the pieces to the console, each outside piece in its console form, with a line end
/// behind them when `endLine`: in one write while they make a few pieces. Each byte escaped
/// adds up to two, so a line whose outside text holds more than a handful of them may reach the
/// console in several writes.
void WriteConsolePieces(std::span<const ConsolePiece> pieces, bool endLine);

/// One line of the console: the pieces and the system's line end, with no heap: it also reports
/// that memory ran out.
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
