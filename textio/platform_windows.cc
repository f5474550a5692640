// The platform layer on Windows: Win32 handles, ReadFile and WriteFile, names held as UTF-8 and
// handed to the wide-character calls, CreateProcess for the pager. Win32 handles translate no line
// ends: every byte reaches a file or a pipe as it was written.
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
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/platform.h"
#include "textutil/chars.h"

namespace tavo::platform {

namespace {

// ReadFile and WriteFile count in DWORDs: larger requests go in pieces of this size.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

HANDLE Handle(const File& file) { return reinterpret_cast<HANDLE>(file.handle); }

File Borrow(HANDLE handle) { return File{reinterpret_cast<std::intptr_t>(handle), true}; }

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// UTF-8 text as UTF-16, NUL-terminated, in memory taken without throwing; empty when the memory
// cannot be had or the text is not UTF-8.
struct Wide {
  Memory<wchar_t> text;
  int length = 0;
};

Wide Widen(std::string_view text) {
  Wide wide;
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int length = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  wide.text = Allocate<wchar_t>(static_cast<std::size_t>(length) + 1);
  if (wide.text == nullptr) return wide;
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.text.get(), length);
  wide.text[static_cast<std::size_t>(length)] = L'\0';
  wide.length = length;
  return wide;
}

bool NamesStandardInput(std::string_view name) {
  return name == kStandardStream || name == "/dev/stdin";
}

bool NamesStandardOutput(std::string_view name) {
  return name == kStandardStream || name == "/dev/stdout";
}

IoResult LastFailure() { return Failed(static_cast<int>(GetLastError())); }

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
bool NamedFileIdentity(std::string_view name, FileIdentity& identity) {
  const Wide wide = Widen(name);
  if (wide.text == nullptr) return false;
  const HANDLE handle = CreateFileW(wide.text.get(), FILE_READ_ATTRIBUTES,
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
bool IsStandardOutputFile(std::string_view name) {
  FileIdentity named;
  FileIdentity standardOutput;
  return RegularFileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), standardOutput) &&
         NamedFileIdentity(name, named) && SameIdentity(named, standardOutput);
}

IoResult WriteAll(HANDLE handle, const unsigned char* bytes, std::size_t size) {
  if (!Usable(handle)) return Failed(ERROR_INVALID_HANDLE);
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(std::min(size, kLargestTransfer));
    DWORD put = 0;
    if (WriteFile(handle, bytes, piece, &put, nullptr) == 0) return LastFailure();
    if (put == 0) return Failed(0);  // takes no more, with no reason
    bytes += put;
    size -= put;
  }
  return {};
}

// A console shows UTF-16: the UTF-8 text is converted so that names outside ASCII show as
// typed. Anything else (a file, a pipe) receives the bytes unchanged, as on other systems.
IoResult WriteText(HANDLE handle, std::string_view text) {
  DWORD mode = 0;
  if (!Usable(handle) || GetConsoleMode(handle, &mode) == 0) {
    return WriteAll(handle, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  const Wide wide = Widen(text);
  if (wide.text == nullptr) return Failed(ERROR_NOT_ENOUGH_MEMORY);
  int done = 0;
  while (done < wide.length) {
    DWORD put = 0;
    if (WriteConsoleW(handle, wide.text.get() + done, static_cast<DWORD>(wide.length - done), &put,
                      nullptr) == 0) {
      return LastFailure();
    }
    if (put == 0) return Failed(0);
    done += static_cast<int>(put);
  }
  return {};
}

// The pieces joined and written at once where the memory for the joined text can be had, so
// that no other process's text comes between them; one at a time otherwise.
IoResult WritePieces(DWORD standardHandle, std::span<const std::string_view> pieces) {
  const HANDLE handle = GetStdHandle(standardHandle);
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  const Memory<char> joined = Allocate<char>(size);
  if (joined == nullptr) {
    for (const std::string_view piece : pieces) {
      if (const IoResult written = WriteText(handle, piece); !written) return written;
    }
    return {};
  }
  std::size_t at = 0;
  for (const std::string_view piece : pieces) {
    std::memcpy(joined.get() + at, piece.data(), piece.size());
    at += piece.size();
  }
  return WriteText(handle, {joined.get(), size});
}

DWORD WINAPI RunThread(LPVOID started) {
  const Thread& thread = *static_cast<const Thread*>(started);
  thread.run(thread.argument);
  return 0;
}

}  // namespace

void FreeMemory::operator()(void* memory) const noexcept { _aligned_free(memory); }

void* AllocateMemory(std::size_t size, std::size_t alignment) noexcept {
  return _aligned_malloc(std::max<std::size_t>(size, 1),
                         std::max(alignment, alignof(std::max_align_t)));
}

void PrepareProcess() {}

bool ReadCommandLine(int, char**, CommandLine& commandLine) {
  // The narrow argv holds the parameters in the ANSI code page, which cannot spell every name:
  // they are taken from the wide command line and held as UTF-8, all in one block.
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return false;
  std::size_t bytes = 0;
  for (int i = 1; i < count; ++i) {
    bytes += static_cast<std::size_t>(
        std::max(WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr), 1));
  }
  const std::size_t views = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
  commandLine.views = Allocate<std::string_view>(views);
  commandLine.text = Allocate<char>(bytes);
  std::string_view* const list = commandLine.views.get();
  char* const text = commandLine.text.get();
  if (list == nullptr || text == nullptr) {
    LocalFree(words);
    return false;
  }
  char* at = text;
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, at,
                                         static_cast<int>(text + bytes - at), nullptr, nullptr);
    const std::size_t length = size > 0 ? static_cast<std::size_t>(size - 1) : 0;
    list[i - 1] = {at, length};
    at += length + 1;
  }
  LocalFree(words);
  commandLine.parameters = {list, views};
  return true;
}

IoResult OpenRead(std::string_view name, File& file) {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  const bool standardInput = NamesStandardInput(name);
  if (!standardInput) {
    const Wide wide = Widen(name);
    if (wide.text == nullptr) return Failed(ERROR_NOT_ENOUGH_MEMORY);
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open; the attributes confirm it.
    handle = CreateFileW(wide.text.get(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (!Usable(handle)) return standardInput ? Failed(ERROR_INVALID_HANDLE) : LastFailure();
  if (GetFileType(handle) == FILE_TYPE_DISK && IsDirectory(handle)) {
    if (!standardInput) CloseHandle(handle);
    return Failed(ERROR_ACCESS_DENIED);
  }
  file = standardInput ? Borrow(handle) : File{reinterpret_cast<std::intptr_t>(handle), false};
  return {};
}

IoResult CreateWrite(std::string_view name, File& file) {
  if (NamesStandardOutput(name) || IsStandardOutputFile(name)) {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!Usable(handle)) return Failed(ERROR_INVALID_HANDLE);
    file = Borrow(handle);
    return {};
  }
  const Wide wide = Widen(name);
  if (wide.text == nullptr) return Failed(ERROR_NOT_ENOUGH_MEMORY);
  const HANDLE handle = CreateFileW(wide.text.get(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Usable(handle)) return LastFailure();
  file = File{reinterpret_cast<std::intptr_t>(handle), false};
  return {};
}

std::optional<std::uint64_t> RegularFileSize(const File& file) {
  const HANDLE handle = Handle(file);
  LARGE_INTEGER size{};
  if (!Usable(handle) || GetFileType(handle) != FILE_TYPE_DISK || IsDirectory(handle) ||
      GetFileSizeEx(handle, &size) == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

IoResult Read(const File& file, unsigned char* buffer, std::size_t size) {
  const DWORD wanted = static_cast<DWORD>(std::min(size, kLargestTransfer));
  DWORD got = 0;
  if (ReadFile(Handle(file), buffer, wanted, &got, nullptr) != 0) return IoResult{true, 0, got};
  // A pipe whose writer has closed its end reports that instead of a read of 0 bytes.
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {};
  return Failed(static_cast<int>(error));
}

IoResult Write(const File& file, const unsigned char* bytes, std::size_t size) {
  return WriteAll(Handle(file), bytes, size);
}

IoResult WriteGathered(const File& file, std::span<const std::span<const unsigned char>> pieces) {
  // WriteFileGather takes only unbuffered files: one write per piece.
  for (const std::span<const unsigned char> piece : pieces) {
    if (const IoResult written = WriteAll(Handle(file), piece.data(), piece.size()); !written) {
      return written;
    }
  }
  return {};
}

IoResult Close(File& file) {
  const HANDLE handle = Handle(file);
  const bool borrowed = file.borrowed;
  file = File{};
  if (!Usable(handle) || borrowed) return {};
  return CloseHandle(handle) != 0 ? IoResult{} : LastFailure();
}

bool SameRegularFile(std::string_view inputName, std::string_view outputName) {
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

void WriteConsole(std::span<const std::string_view> pieces) {
  (void)WritePieces(STD_ERROR_HANDLE, pieces);
}

IoResult WriteStandardOutput(std::span<const std::string_view> pieces) {
  return WritePieces(STD_OUTPUT_HANDLE, pieces);
}

int UsableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
    return 1;
  }
  return std::popcount(static_cast<std::uint64_t>(process));
}

bool StartThread(Thread& thread, void (*run)(void*), void* argument, std::size_t stackBytes) {
  thread.run = run;
  thread.argument = argument;
  const HANDLE handle = CreateThread(nullptr, stackBytes, RunThread, &thread,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) return false;
  thread.handle = reinterpret_cast<std::uintptr_t>(handle);
  thread.running = true;
  return true;
}

void JoinThread(Thread& thread) {
  if (!thread.running) return;
  const auto handle = reinterpret_cast<HANDLE>(thread.handle);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
  thread.running = false;
}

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

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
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

Reason ReasonFor(int code) {
  const auto error = static_cast<DWORD>(code);
  wchar_t text[256];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, static_cast<DWORD>(std::size(text)), nullptr);
  Reason reason;
  // Room for the full stop behind the words.
  constexpr int kRoom = static_cast<int>(sizeof reason.text) - 1;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), reason.text,
                                         kRoom, nullptr, nullptr);
    reason.length = static_cast<std::size_t>(std::max(size, 0));
  }
  // The system's text ends in a line end.
  while (reason.length > 0 &&
         (reason.text[reason.length - 1] == '\n' || reason.text[reason.length - 1] == '\r' ||
          reason.text[reason.length - 1] == ' ')) {
    --reason.length;
  }
  if (reason.length == 0) {
    constexpr std::string_view kWords = "Windows error ";
    std::memcpy(reason.text, kWords.data(), kWords.size());
    reason.length =
        static_cast<std::size_t>(PutDecimal(reason.text + kWords.size(), error) - reason.text);
  }
  if (reason.text[reason.length - 1] != '.') reason.text[reason.length++] = '.';
  return reason;
}

bool NamesEqual(std::string_view first, std::string_view second) {
  const Wide a = Widen(first);
  const Wide b = Widen(second);
  if (a.text == nullptr || b.text == nullptr) return first == second;
  return CompareStringOrdinal(a.text.get(), a.length, b.text.get(), b.length, TRUE) == CSTR_EQUAL;
}

namespace {

// UTF-16 text as UTF-8, in memory of its own; null when the memory cannot be had.
Memory<char> Narrow(const wchar_t* text, int length, std::size_t& size) {
  const int bytes =
      length == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  Memory<char> narrow = Allocate<char>(static_cast<std::size_t>(std::max(bytes, 0)));
  if (narrow == nullptr) return narrow;
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.get(), bytes, nullptr, nullptr);
  size = static_cast<std::size_t>(std::max(bytes, 0));
  return narrow;
}

}  // namespace

EnvironmentValue ReadEnvironment(std::string_view name) {
  EnvironmentValue value;
  const Wide wide = Widen(name);
  if (wide.text == nullptr) return value;
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(wide.text.get(), nullptr, 0);
  if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return value;
  const Memory<wchar_t> text = Allocate<wchar_t>(static_cast<std::size_t>(size) + 1);
  if (text == nullptr) return value;
  const DWORD length = size == 0 ? 0 : GetEnvironmentVariableW(wide.text.get(), text.get(), size);
  value.text = Narrow(text.get(), static_cast<int>(std::min<DWORD>(length, size)), value.length);
  value.set = value.text != nullptr;
  return value;
}

bool SetEnvironment(std::string_view name, std::string_view value) {
  const Wide wideName = Widen(name);
  const Wide wideValue = Widen(value);
  return wideName.text != nullptr && wideValue.text != nullptr &&
         SetEnvironmentVariableW(wideName.text.get(), wideValue.text.get()) != 0;
}

IoResult StartPager(std::string_view command, Pager& pager) {
  // CreateProcessW may write into the command line it is given.
  const Wide line = Widen(command);
  if (line.text == nullptr) return Failed(ERROR_NOT_ENOUGH_MEMORY);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (CreatePipe(&reading, &writing, &inherited, 0) == 0) return LastFailure();
  // Only the pager's end goes to the pager.
  SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reading;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, line.text.get(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process) != 0;
  const IoResult failure = started ? IoResult{} : LastFailure();
  CloseHandle(reading);
  if (!started) {
    CloseHandle(writing);
    return failure;
  }
  CloseHandle(process.hThread);
  pager.process = reinterpret_cast<std::intptr_t>(process.hProcess);
  pager.terminal = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
  pager.running = true;
  SetStdHandle(STD_OUTPUT_HANDLE, writing);
  // Ctrl-C is the pager's while it runs; set after the start, so that the pager does not
  // inherit it.
  SetConsoleCtrlHandler(nullptr, TRUE);
  return {};
}

void ClosePager(Pager& pager) {
  if (!pager.running) return;
  const HANDLE writing = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(pager.terminal));
  CloseHandle(writing);
  const auto process = reinterpret_cast<HANDLE>(pager.process);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  SetConsoleCtrlHandler(nullptr, FALSE);
  pager = Pager{};
}

bool IsBrokenPipe(int error) { return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE; }

}  // namespace tavo::platform
