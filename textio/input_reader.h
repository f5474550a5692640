// Input line reader: owns the input file, reads it front to back in large blocks and hands it
// over line by line, each line cut to 255 characters and trimmed of trailing spaces, with one
// line of look-ahead. A line ends at CR LF, at a lone CR or at a lone LF; Ctrl-Z ends the input
// wherever it stands.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "textio/platform.h"
#include "textutil/short_string.h"

namespace tavo {

/// Bytes read from the file at a time: large enough that system calls cost next to nothing.
inline constexpr std::size_t kReadBlockSize = 128 * 1024;

struct InputReader {
  platform::File file;
  std::unique_ptr<unsigned char[]> storage;  // kReadBlockSize bytes, taken by ReserveInput
  const unsigned char* bytes = nullptr;      // the block being read: storage, or borrowed bytes
  std::size_t filled = 0;                    // bytes of the last block read
  std::size_t position = 0;                  // index of the next byte to take in the block
  bool fileAtEnd = false;                    // the last read found no more bytes
};

/// Opens an existing file for reading only. False when it cannot be opened or is a directory.
[[nodiscard]] bool OpenInput(InputReader& reader, const std::string& name);

/// Reads the `size` bytes at `bytes`, which stay the caller's, as a whole input: no file and no
/// block buffer, and nothing can fail.
void OpenMemoryInput(InputReader& reader, const unsigned char* bytes, std::size_t size);

/// Takes the reader's block buffer. False when the memory cannot be had.
[[nodiscard]] bool ReserveInput(InputReader& reader);

/// The next line of the input. False when reading the file fails.
[[nodiscard]] bool ReadTextLine(InputReader& reader, ShortString& line);

/// Whether the input holds no more lines: no byte is left, or the next byte is a Ctrl-Z.
/// False when reading the file fails.
[[nodiscard]] bool InputAtEnd(InputReader& reader, bool& atEnd);

/// Fills the look-ahead with the first line, with no test for the end first: an empty input is
/// one empty line.
[[nodiscard]] bool ReadFirstLine(InputReader& reader, ShortString& nextLine);

/// Makes the look-ahead the current line (the two change places, nothing is copied), then reads
/// the following line into the look-ahead, or at the end of the input empties it and sets
/// `endOfInput`, in the same pass that hands over the last line. False when reading fails.
[[nodiscard]] bool AdvanceLine(InputReader& reader, ShortString*& currentLine,
                               ShortString*& nextLine, bool& endOfInput);

void CloseInput(InputReader& reader);

}  // namespace tavo
