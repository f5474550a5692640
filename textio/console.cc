#include "textio/console.h"

#include <array>

#include "textutil/utf8.h"

namespace tavo {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstCopied = 0xA0;  // from here on a byte stands for itself in 8-bit sets
constexpr std::size_t kEscapeSize = 4;        // "\x" and two hex digits

// "\x00" to "\xFF" end to end: each escape is a view into it.
constexpr auto kEscapes = [] {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::array<char, 256 * kEscapeSize> table{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    char* const escape = table.data() + byte * kEscapeSize;
    escape[0] = '\\';
    escape[1] = 'x';
    escape[2] = kHex[byte >> 4];
    escape[3] = kHex[byte & 0xF];
  }
  return table;
}();

// The bytes at the front of `text` that show as they stand: 0 when its first byte is escaped.
std::size_t ShownAtFront(std::string_view text) {
  std::size_t shown = 0;
  while (shown < text.size()) {
    const auto byte = static_cast<unsigned char>(text[shown]);
    std::size_t length = 1;
    if (byte < kFirstPrintable || byte == kDelete) {
      length = 0;
    } else if (byte >= 0x80) {
      length = Utf8SequenceAt(text.substr(shown));
      // C2 80 to C2 9F, a C1 control: the lead is escaped, and behind it the second byte,
      // which then continues nothing.
      if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[shown + 1]) < 0xA0) {
        length = 0;
      } else if (length == 0 && byte >= kFirstCopied) {
        length = 1;
      }
    }
    if (length == 0) break;
    shown += length;
  }
  return shown;
}

// Collects pieces of text and writes them in groups, each in one write, to the console or to the
// standard output: a line of the console, or a whole screen of lines, reaches it at once. After a
// failed write to the standard output nothing more is written.
class GroupWriter {
 public:
  explicit GroupWriter(bool toStandardOutput) : toStandardOutput_(toStandardOutput) {}

  void Add(std::string_view text) {
    if (count_ == group_.size()) Flush();
    group_[count_++] = text;
  }

  platform::IoResult Flush() {
    const std::span<const std::string_view> pieces(group_.data(), count_);
    count_ = 0;
    if (!toStandardOutput_) {
      platform::WriteConsole(pieces);
    } else if (result_) {
      result_ = platform::WriteStandardOutput(pieces);
    }
    return result_;
  }

 private:
  bool toStandardOutput_;
  std::array<std::string_view, 64> group_;
  std::size_t count_ = 0;
  platform::IoResult result_;
};

}  // namespace

std::string_view TakeConsolePiece(std::string_view& text) {
  const std::size_t shown = ShownAtFront(text);
  if (shown > 0) {
    const std::string_view piece = text.substr(0, shown);
    text.remove_prefix(shown);
    return piece;
  }
  const auto byte = static_cast<unsigned char>(text[0]);
  text.remove_prefix(1);
  return {kEscapes.data() + byte * kEscapeSize, kEscapeSize};
}

void WriteConsolePieces(std::span<const ConsolePiece> pieces, bool endLine) {
  GroupWriter writer(false);
  for (const ConsolePiece& piece : pieces) {
    if (!piece.outside) {
      writer.Add(piece.text);
      continue;
    }
    for (std::string_view rest = piece.text; !rest.empty();) writer.Add(TakeConsolePiece(rest));
  }
  if (endLine) writer.Add(kSystemLineEnd);
  (void)writer.Flush();
}

void WriteReasonLine(int error) {
  if (error == 0) return;
  const platform::Reason reason = platform::ReasonFor(error);
  WriteConsoleLine({Own{reason.View()}});
}

platform::IoResult WriteTextLines(std::span<const std::string_view> lines, bool toStandardOutput) {
  GroupWriter writer(toStandardOutput);
  for (const std::string_view line : lines) {
    writer.Add(line);
    writer.Add(kSystemLineEnd);
  }
  return writer.Flush();
}

platform::IoResult WriteVersion(std::string_view program) {
  const std::string_view lines[] = {program,        " ",     kVersion,
                                    kSystemLineEnd, kNotice, kSystemLineEnd};
  return platform::WriteStandardOutput(lines);
}

}  // namespace tavo
