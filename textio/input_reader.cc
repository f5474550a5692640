#include "textio/input_reader.h"

#include <algorithm>
#include <cstring>

namespace tavo {

namespace {

inline constexpr unsigned char kCarriageReturn = 13;
inline constexpr unsigned char kLineFeed = 10;
inline constexpr unsigned char kCtrlZ = 26;

enum class Peek { kByte, kEnd, kFailed };

// Makes the next byte available in the buffer, reading a new block once the last is used up.
Peek PeekByte(InputReader& reader, unsigned char& byte) {
  if (reader.position == reader.filled) {
    if (reader.fileAtEnd) return Peek::kEnd;
    const long got = platform::ReadBlock(reader.file, reader.buffer.data(), reader.buffer.size());
    if (got < 0) return Peek::kFailed;
    if (got == 0) {
      reader.fileAtEnd = true;
      return Peek::kEnd;
    }
    reader.filled = static_cast<std::size_t>(got);
    reader.position = 0;
  }
  byte = reader.buffer[reader.position];
  return Peek::kByte;
}

}  // namespace

bool OpenInput(InputReader& reader, const std::string& name) {
  reader = InputReader{};
  reader.file = platform::OpenRead(name);
  return reader.file != nullptr;
}

bool ReadTextLine(InputReader& reader, ShortString& line) {
  line.length = 0;
  unsigned char byte = 0;
  Peek peek = Peek::kEnd;
  // Take characters up to a CR, a Ctrl-Z or the end of the file, at most 255 of them, a run
  // of the buffer at a time.
  while (line.length < kMaxShortLength && (peek = PeekByte(reader, byte)) == Peek::kByte) {
    const unsigned char* run = reader.buffer.data() + reader.position;
    const std::size_t limit = std::min(reader.filled - reader.position,
                                       static_cast<std::size_t>(kMaxShortLength - line.length));
    std::size_t taken = limit;
    if (const void* cr = std::memchr(run, kCarriageReturn, limit)) {
      taken = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - run);
    }
    if (const void* ctrlZ = std::memchr(run, kCtrlZ, taken)) {
      taken = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrlZ) - run);
    }
    std::memcpy(line.chars.data() + line.length, run, taken);
    line.length = static_cast<std::uint8_t>(line.length + taken);
    reader.position += taken;
    if (taken < limit) break;  // stopped at a CR or a Ctrl-Z
  }
  if (peek == Peek::kFailed) return false;
  // Skip the rest of an overlong line and the line end; a Ctrl-Z stays in place.
  while ((peek = PeekByte(reader, byte)) == Peek::kByte && byte != kCtrlZ) {
    ++reader.position;
    if (byte == kCarriageReturn) {
      if ((peek = PeekByte(reader, byte)) == Peek::kByte && byte == kLineFeed) ++reader.position;
      break;
    }
  }
  if (peek == Peek::kFailed) return false;
  TrimRight(line, line);
  return true;
}

bool InputAtEnd(InputReader& reader, bool& atEnd) {
  unsigned char byte = 0;
  const Peek peek = PeekByte(reader, byte);
  atEnd = peek == Peek::kEnd || (peek == Peek::kByte && byte == kCtrlZ);
  return peek != Peek::kFailed;
}

bool ReadFirstLine(InputReader& reader, ShortString& nextLine) {
  return ReadTextLine(reader, nextLine);
}

bool AdvanceLine(InputReader& reader, ShortString& currentLine, ShortString& nextLine,
                 bool& endOfInput) {
  currentLine = nextLine;
  bool atEnd = false;
  if (!InputAtEnd(reader, atEnd)) return false;
  if (atEnd) {
    endOfInput = true;
    nextLine = ShortString{};
    return true;
  }
  return ReadTextLine(reader, nextLine);
}

void CloseInput(InputReader& reader) {
  // Everything has been read: a failing close cannot change the output.
  if (reader.file != nullptr) (void)platform::CloseFile(reader.file);
  reader.file = nullptr;
}

}  // namespace tavo
