#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavo::testing {

namespace {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(length - 1, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// One word of a command line as CommandLineToArgvW and the C runtime split it: quoted when it
// is empty or holds blanks or quotes, a quote escaped by a backslash, and backslashes doubled
// only where a quote follows them.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
  if (!line.empty()) line += L' ';
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle& operator=(HANDLE handle) {
    Reset();
    handle_ = handle;
    return *this;
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A handle the child inherits as one of its standard streams.
HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe of which only `childEnd` (0 the read end, 1 the write end) is inherited.
void InheritablePipe(OwnedHandle& read, OwnedHandle& write, int childEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE ends[2] = {nullptr, nullptr};
  if (CreatePipe(&ends[0], &ends[1], &inherit, 0) == 0) throw std::runtime_error("pipe failed");
  read = ends[0];
  write = ends[1];
  SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

BinaryResult RunTavoBinary(const BinaryRun& run) {
  if (run.fileSizeLimit) throw std::runtime_error("Windows has no file-size limit per process");
  if (run.addressSpaceLimit)
    throw std::runtime_error("Windows has no address-space limit per process");
  if (run.stackLimit || run.fixedStackTop || run.oneCpu || run.emptyEnvironment) {
    throw std::runtime_error("the stack, CPU and environment settings are POSIX ones");
  }
  ScopedTempDir capture;
  std::wstring commandLine;
  const std::string program = run.program.value_or(TAVO_BINARY);
  AppendQuoted(commandLine, Widen(program));
  for (const std::string& argument : run.arguments) AppendQuoted(commandLine, Widen(argument));

  OwnedHandle inRead, inWrite, outRead, outWrite, err;
  if (run.standardInput) {
    InheritablePipe(inRead, inWrite, 0);
  } else {
    inRead = OpenInheritable(run.inputFrom.value_or("NUL"), GENERIC_READ, OPEN_EXISTING);
  }
  if (run.standardOutputIsPipe || run.standardOutputReaderGone) {
    InheritablePipe(outRead, outWrite, 1);
    if (run.standardOutputReaderGone) outRead.Reset();  // no reader: every write fails
  } else if (run.standardOutputIsNull) {
    outWrite = OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
  } else if (run.appendOutputTo) {
    // As `>> path`: every write lands at the end of the file.
    outWrite = OpenInheritable(*run.appendOutputTo, FILE_APPEND_DATA, OPEN_ALWAYS);
  } else {
    outWrite = OpenInheritable(capture.Path("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
  }
  err = OpenInheritable(capture.Path("stderr"), GENERIC_WRITE, CREATE_ALWAYS);
  if (!inRead.valid() || !outWrite.valid() || !err.valid()) {
    throw std::runtime_error("cannot set up standard streams");
  }

  // The environment block: "NAME=value" entries, each ended by a NUL, and a NUL behind them.
  std::wstring environment;
  if (!run.environment.empty()) {
    std::vector<std::string> base;
    wchar_t* const strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
      base.push_back(Narrow(entry));
    }
    FreeEnvironmentStringsW(strings);
    for (const std::string& entry : ChangedEnvironment(base, run, true)) {
      environment += Widen(entry);
      environment += L'\0';
    }
    environment += L'\0';
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead.get();
  startup.hStdOutput = outWrite.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION process{};
  const std::wstring directory = Widen(run.workingDirectory);
  // Wine on a loaded machine now and then fails to start a program with ERROR_INTERNAL_ERROR,
  // which Windows gives for no program it can start: the start is tried a few times more.
  constexpr int kStarts = 4;
  for (int start = 1;; ++start) {
    std::wstring line = commandLine;  // CreateProcessW may write into its command line
    if (CreateProcessW(Widen(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT,
                       environment.empty() ? nullptr : environment.data(), directory.c_str(),
                       &startup, &process) != 0) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || start == kStarts) {
      throw std::runtime_error("CreateProcessW failed with error " + std::to_string(error));
    }
    Sleep(100 * start);
  }
  OwnedHandle child(process.hProcess);
  CloseHandle(process.hThread);
  // The child holds its own copies: closing these lets each pipe see its end.
  inRead.Reset();
  outWrite.Reset();
  err.Reset();

  if (run.standardInput) {
    const std::string& bytes = *run.standardInput;
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD put = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      if (WriteFile(inWrite.get(), bytes.data() + done, piece, &put, nullptr) == 0 || put == 0) {
        break;  // the child stopped reading; its result tells the rest
      }
      done += put;
    }
    inWrite.Reset();
  }
  BinaryResult result;
  if (run.standardOutputIsPipe) {
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(outRead.get(), chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
      result.standardOutput.append(chunk, got);
    }
    outRead.Reset();
  }
  WaitForSingleObject(child.get(), INFINITE);
  DWORD status = 0;
  // An exception code (0xC0000005 and its kind) is no exit status of the program's own.
  if (GetExitCodeProcess(child.get(), &status) != 0 && status < 0xC0000000u) {
    result.exitStatus = static_cast<int>(status);
  }
  if (!run.standardOutputIsPipe && !run.standardOutputReaderGone && !run.appendOutputTo &&
      !run.standardOutputIsNull) {
    result.standardOutput = ReadBytes(capture.Path("stdout"));
  }
  result.standardError = ReadBytes(capture.Path("stderr"));
  return result;
}

BinaryResult RunOnTerminal(const BinaryRun&, int, int) {
  throw std::runtime_error("the tests have no pseudo-terminal on Windows");
}

}  // namespace tavo::testing
