// The platform layer on Windows: Win32 handles, ReadFile and WriteFile, names held as UTF-8 and
// handed to the wide-character calls. Win32 handles translate no line ends: every byte reaches
// a file or a pipe as it was written.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h builds on the types windows.h declares.
#include <shellapi.h>
// windows.h names WriteConsoleA or WriteConsoleW by this macro; the interface's own function
// keeps its name.
#undef WriteConsole

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "textio/platform.h"

namespace tavo::platform {

namespace {

// ReadFile and WriteFile count in DWORDs: larger requests go in pieces of this size.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

HANDLE Handle(const File& file) { return reinterpret_cast<HANDLE>(file.handle); }

File Borrow(HANDLE handle) { return File{reinterpret_cast<std::intptr_t>(handle), true}; }

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();  // the terminating NUL
  return narrow;
}

bool NamesStandardInput(const std::string& name) { return name == "-" || name == "/dev/stdin"; }

bool NamesStandardOutput(const std::string& name) { return name == "-" || name == "/dev/stdout"; }

// A file as the file system knows it: the serial number of its volume and its number there.
// FileIdInfo gives the 128-bit number that stays unique on every file system; where it is not
// offered (before Windows 8, some file systems) GetFileInformationByHandle gives the older
// 64-bit index, and two numbers compare only when taken the same way. Wine can tell no volume
// for a standard stream that a Unix parent redirected to a file: then the numbers alone decide.
struct FileIdentity {
  bool volumeKnown = false;
  DWORD volume = 0;
  bool wideNumber = false;
  unsigned char number[16] = {};
};

bool IsDirectory(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0 &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The identity of an open ordinary file (not a directory, console, pipe or other device).
bool RegularFileIdentity(HANDLE handle, FileIdentity& identity) {
  if (!Usable(handle) || GetFileType(handle) != FILE_TYPE_DISK || IsDirectory(handle)) {
    return false;
  }
  identity.volumeKnown = GetVolumeInformationByHandleW(handle, nullptr, 0, &identity.volume,
                                                       nullptr, nullptr, nullptr, 0) != 0;
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    identity.wideNumber = true;
    std::memcpy(identity.number, id.FileId.Identifier, sizeof identity.number);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) return false;
  identity.wideNumber = false;
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  std::memcpy(identity.number, &index, sizeof index);
  return true;
}

// The identity of the ordinary file `name` names, opened to read its attributes only: that
// takes no share of the file, so it succeeds while any other program has the file open.
bool NamedFileIdentity(const std::string& name, FileIdentity& identity) {
  const HANDLE handle = CreateFileW(Widen(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Usable(handle)) return false;
  const bool found = RegularFileIdentity(handle, identity);
  CloseHandle(handle);
  return found;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  const bool sameVolume = !a.volumeKnown || !b.volumeKnown || a.volume == b.volume;
  return sameVolume && a.wideNumber == b.wideNumber &&
         std::memcmp(a.number, b.number, sizeof a.number) == 0;
}

// Whether `name` leads to the file the standard output already writes to.
bool IsStandardOutputFile(const std::string& name) {
  FileIdentity named;
  FileIdentity standardOutput;
  return RegularFileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), standardOutput) &&
         NamedFileIdentity(name, named) && SameIdentity(named, standardOutput);
}

bool WriteAll(HANDLE handle, const unsigned char* bytes, std::size_t size) {
  if (!Usable(handle)) return false;
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(std::min(size, kLargestTransfer));
    DWORD put = 0;
    if (WriteFile(handle, bytes, piece, &put, nullptr) == 0 || put == 0) return false;
    bytes += put;
    size -= put;
  }
  return true;
}

// A console shows UTF-16: the UTF-8 text is converted so that names outside ASCII show as
// typed. Anything else (a file, a pipe) receives the bytes unchanged, as on other systems.
bool WriteText(DWORD standardHandle, std::string_view text) {
  const HANDLE handle = GetStdHandle(standardHandle);
  DWORD mode = 0;
  if (!Usable(handle) || GetConsoleMode(handle, &mode) == 0) {
    return WriteAll(handle, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  const std::wstring wide = Widen(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    const DWORD piece = static_cast<DWORD>(std::min(wide.size() - done, kLargestTransfer));
    DWORD put = 0;
    if (WriteConsoleW(handle, wide.data() + done, piece, &put, nullptr) == 0 || put == 0) {
      return false;
    }
    done += put;
  }
  return true;
}

}  // namespace

std::vector<std::string> CommandLineParameters(int, char**) {
  // The narrow argv holds the parameters in the ANSI code page, which cannot spell every name.
  std::vector<std::string> parameters;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return parameters;
  for (int i = 1; i < count; ++i) parameters.push_back(Narrow(words[i]));
  LocalFree(words);
  return parameters;
}

bool OpenRead(const std::string& name, File& file) {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  const bool standardInput = NamesStandardInput(name);
  if (!standardInput) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open; the attributes confirm it.
    handle = CreateFileW(Widen(name).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (!Usable(handle)) return false;
  if (GetFileType(handle) == FILE_TYPE_DISK && IsDirectory(handle)) {
    if (!standardInput) CloseHandle(handle);
    return false;
  }
  file = standardInput ? Borrow(handle) : File{reinterpret_cast<std::intptr_t>(handle), false};
  return true;
}

bool CreateWrite(const std::string& name, File& file) {
  if (NamesStandardOutput(name) || IsStandardOutputFile(name)) {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!Usable(handle)) return false;
    file = Borrow(handle);
    return true;
  }
  const HANDLE handle = CreateFileW(Widen(name).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Usable(handle)) return false;
  file = File{reinterpret_cast<std::intptr_t>(handle), false};
  return true;
}

long Read(const File& file, unsigned char* buffer, std::size_t size) {
  const DWORD wanted = static_cast<DWORD>(std::min(size, kLargestTransfer));
  DWORD got = 0;
  if (ReadFile(Handle(file), buffer, wanted, &got, nullptr) != 0) return static_cast<long>(got);
  // A pipe whose writer has closed its end reports that instead of a read of 0 bytes.
  const DWORD error = GetLastError();
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

bool Write(const File& file, const unsigned char* bytes, std::size_t size) {
  return WriteAll(Handle(file), bytes, size);
}

bool WriteGathered(const File& file, std::span<const std::span<const unsigned char>> pieces) {
  // WriteFileGather takes only unbuffered files: one write per piece.
  for (const std::span<const unsigned char> piece : pieces) {
    if (!WriteAll(Handle(file), piece.data(), piece.size())) return false;
  }
  return true;
}

bool Close(File& file) {
  const HANDLE handle = Handle(file);
  const bool borrowed = file.borrowed;
  file = File{};
  if (!Usable(handle) || borrowed) return true;
  return CloseHandle(handle) != 0;
}

bool SameRegularFile(const std::string& inputName, const std::string& outputName) {
  FileIdentity input;
  FileIdentity output;
  const bool inputFound = NamesStandardInput(inputName)
                              ? RegularFileIdentity(GetStdHandle(STD_INPUT_HANDLE), input)
                              : NamedFileIdentity(inputName, input);
  const bool outputFound = NamesStandardOutput(outputName)
                               ? RegularFileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), output)
                               : NamedFileIdentity(outputName, output);
  return inputFound && outputFound && SameIdentity(input, output);
}

void WriteConsole(std::string_view text) { (void)WriteText(STD_ERROR_HANDLE, text); }

bool WriteStandardOutput(std::string_view text) { return WriteText(STD_OUTPUT_HANDLE, text); }

std::int64_t MonotonicHundredths() {
  // On MinGW-w64, steady_clock rests on QueryPerformanceCounter (through clock_gettime).
  using Hundredths = std::chrono::duration<std::int64_t, std::centi>;
  return std::chrono::duration_cast<Hundredths>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- The viewer's terminal ----------------------------------------------------------------

namespace {

// Older MinGW headers lack the flag.
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

// The console mode that EnableTerminalSequences changed, to be put back.
bool terminalModeSaved = false;
DWORD savedTerminalMode = 0;

}  // namespace

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool EnableTerminalSequences() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
  terminalModeSaved = true;
  savedTerminalMode = mode;
  return true;
}

void RestoreTerminal() {
  if (!terminalModeSaved) return;
  (void)SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), savedTerminalMode);
  terminalModeSaved = false;
}

std::string LastFailureReason() {
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? Narrow(text) : std::string();
  if (text != nullptr) LocalFree(text);
  // The system's text ends in a line end.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) return "Windows error " + std::to_string(error) + ".";
  if (reason.back() != '.') reason += '.';
  return reason;
}

// ---- End of the viewer's terminal ---------------------------------------------------------

}  // namespace tavo::platform
