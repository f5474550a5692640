#include "textio/console.h"

#include <array>

namespace tavo {

namespace {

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

void WriteConsolePieces(std::span<const ConsolePiece> pieces, bool endLine) {
  GroupWriter writer(false);
  for (const ConsolePiece& piece : pieces) writer.Add(piece.text);
  if (endLine) writer.Add(kSystemLineEnd);
  (void)writer.Flush();
}

void WriteReasonLine(int error) {
  if (error == 0) return;
  const platform::Reason reason = platform::ReasonFor(error);
  WriteConsoleLine({reason.View()});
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
