#include "format/commands.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "textutil/text_to_number.h"

namespace tavo {

namespace {

constexpr unsigned char kCaret = '^';

// ^S takes only values that fit an 8-bit setting.
constexpr std::int32_t kMaxSetting = 255;

// The commands examined before ^S, in the order they are examined, with the number of
// characters each removes from the line (^T takes the strategy letter with it).
struct LineCommand {
  char letter;
  int removed;
};
constexpr LineCommand kLineCommands[] = {{'F', 2}, {'O', 2}, {'X', 2}, {'T', 3}, {'J', 2}};

// The position of the first occurrence of caret + `letter` in the upper-cased line, or 0 when
// there is none or that first occurrence is escaped: a later one never counts.
int FindCommand(char letter, const ShortString& upper) {
  const char pattern[] = {static_cast<char>(kCaret), letter};
  const std::size_t found = View(upper).find(std::string_view(pattern, sizeof pattern));
  if (found == std::string_view::npos) return 0;
  const int p = static_cast<int>(found) + 1;
  return CaretsBefore(static_cast<std::uint8_t>(p), upper) % 2 == 0 ? p : 0;
}

constexpr auto kCommandLetters = [] {
  std::array<bool, 256> letters{};
  for (const LineCommand& command : kLineCommands) {
    letters[static_cast<unsigned char>(command.letter)] = true;
    letters[static_cast<unsigned char>(command.letter) + ('a' - 'A')] = true;
  }
  letters['S'] = letters['s'] = true;
  return letters;
}();

// Whether a caret stands in front of a command letter anywhere in the line. Most lines hold
// no caret, or only display codes: they need no working copy and no search per command.
bool MayHoldCommand(const ShortString& line) {
  const unsigned char* next = line.chars.data();
  const unsigned char* const end = next + line.length;
  while (const void* caret = std::memchr(next, kCaret, static_cast<std::size_t>(end - next))) {
    next = static_cast<const unsigned char*>(caret) + 1;
    if (next == end) return false;
    if (kCommandLetters[*next]) return true;
  }
  return false;
}

void ApplyCommand(char letter, const ShortString& line, int p, FormatState& format) {
  switch (letter) {
    case 'F':
      format.justifyOn = false;
      break;
    case 'O':
      format.justifyOn = true;
      break;
    case 'X':
      format.commandOnly = true;
      break;
    case 'T':
      // Past the end CharAt gives 0, which names no strategy.
      if (const std::optional<JustifyType> type =
              JustifyTypeForLetter(UpperChar(CharAt(line, p + 2)))) {
        format.justifyType = *type;
      }
      break;
    case 'J':
      format.lineNoJustify = true;
      break;
  }
}

// ^S, a number text, then J (width) or M (margin). Without a J or M behind it the ^S stays in
// the line as text.
void ApplySetCommand(ShortString& line, const ShortString& upper, FormatState& format) {
  const int p = FindCommand('S', upper);
  if (p == 0) return;
  const std::string_view rest = View(upper).substr(p + 1);
  const std::size_t letter = rest.find_first_of("JM");
  if (letter == std::string_view::npos) return;
  const std::int32_t n = TextToNumber(MakeShort(rest.substr(0, letter)));
  if (n >= 0 && n <= kMaxSetting) {
    (rest[letter] == 'J' ? format.width : format.margin) = static_cast<std::uint8_t>(n);
  }
  Delete(line, p, 2 + static_cast<int>(letter) + 1);
}

}  // namespace

bool IsCommandLetter(unsigned char letter) { return kCommandLetters[letter]; }

std::uint8_t CaretsBefore(std::uint8_t position, const ShortString& text) {
  std::uint8_t count = 0;
  for (int i = position - 1; i >= 1 && CharAt(text, i) == kCaret; --i) ++count;
  return count;
}

void ProcessCommands(ShortString& line, FormatState& format) {
  format.commandOnly = false;
  format.lineNoJustify = false;
  if (!MayHoldCommand(line)) return;
  // Searches run on an upper-cased copy so that command letters match in either case; it is
  // remade after every deletion so that positions found in it stay valid in the line.
  ShortString upper;
  UpperCopy(line, upper);
  for (const LineCommand& command : kLineCommands) {
    const int p = FindCommand(command.letter, upper);
    if (p == 0) continue;
    ApplyCommand(command.letter, line, p, format);
    Delete(line, p, command.removed);
    UpperCopy(line, upper);
  }
  ApplySetCommand(line, upper, format);
}

}  // namespace tavo
