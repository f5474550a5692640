#include "format/commands.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "textutil/simd.h"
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

// The position of the first caret followed by `letter` in either case, or 0 when there is none
// or that first occurrence is escaped: a later one never counts.
int FindCommand(char letter, const ShortString& line) {
  const unsigned char* const chars = line.chars.data();
  const unsigned char* const end = chars + line.length;
  for (const unsigned char* next = chars;;) {
    const void* caret = std::memchr(next, kCaret, static_cast<std::size_t>(end - next));
    if (caret == nullptr) return 0;
    next = static_cast<const unsigned char*>(caret) + 1;
    if (next == end) return 0;
    if (UpperChar(*next) == static_cast<unsigned char>(letter)) {
      const int p = static_cast<int>(next - chars);
      return CaretsBefore(static_cast<std::uint8_t>(p), line) % 2 == 0 ? p : 0;
    }
  }
}

// A set of command letters, each given in lower case.
template <std::size_t N>
struct Letters {
  char lower[N];
};

// Every command letter, and those of the commands that change the settings of the lines after
// theirs. ^X and ^J change only their own line, and a line with no other command leaves the
// settings as they were: removing a command never makes a new one, since the caret it leaves in
// front of the next character is escaped by the carets in front of it.
constexpr Letters<6> kCommandLetters{{'f', 'o', 'x', 't', 'j', 's'}};
constexpr Letters<4> kSettingLetters{{'f', 'o', 't', 's'}};

// The index of the first caret in bytes[0, size) followed within them by one of `letters`, in
// either case, or `size`.
template <std::size_t N>
std::size_t FindCaretBefore(const unsigned char* bytes, std::size_t size,
                            const Letters<N>& letters) {
  // A letter's lower case is its upper case with bit 5 set, and no other byte becomes a
  // lower-case letter that way.
  constexpr unsigned char kCaseBit = 0x20;
  std::size_t i = 0;
#if TAVO_SSE2
  // Sixteen carets at a time, each with the byte behind it, bit k of the mask for bytes[at + k].
  // Every block is compared whole: a test for carets alone would be mispredicted wherever display
  // codes stand every few words, while a command is rare.
  const auto commandCarets = [&](std::size_t at) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1)),
                     _mm_set1_epi8(static_cast<char>(kCaseBit)));
    __m128i matches = _mm_setzero_si128();
    for (const char letter : letters.lower) {
      matches = _mm_or_si128(matches, _mm_cmpeq_epi8(next, _mm_set1_epi8(letter)));
    }
    const __m128i carets = _mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(kCaret)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(carets, matches)));
  };
  for (; i + 17 <= size; i += 16) {
    if (const unsigned found = commandCarets(i); found != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  if (size >= 17 && i + 1 < size) {
    // The rest: the block that ends with the last caret that has a byte behind it, less the
    // bytes that the blocks before have already covered.
    const std::size_t at = size - 17;
    const unsigned found = commandCarets(at) >> (i - at) << (i - at);
    return found != 0 ? at + static_cast<std::size_t>(std::countr_zero(found)) : size;
  }
#endif
  const auto isLetter = [&](unsigned char byte) {
    for (const char letter : letters.lower) {
      if ((byte | kCaseBit) == static_cast<unsigned char>(letter)) return true;
    }
    return false;
  };
  for (; i + 1 < size; ++i) {
    if (bytes[i] == kCaret && isLetter(bytes[i + 1])) return i;
  }
  return size;
}

// Whether a caret stands in front of a command letter anywhere in the line. Most lines hold
// no caret, or only display codes: they need no search per command.
bool MayHoldCommand(const ShortString& line) {
  return FindCaretBefore(line.chars.data(), line.length, kCommandLetters) < line.length;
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
void ApplySetCommand(ShortString& line, FormatState& format) {
  const int p = FindCommand('S', line);
  if (p == 0) return;
  ShortString upper;
  UpperCopy(line, upper);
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

std::size_t FindSettingCaret(const unsigned char* bytes, std::size_t size) {
  return FindCaretBefore(bytes, size, kSettingLetters);
}

std::uint8_t CaretsBefore(std::uint8_t position, const ShortString& text) {
  std::uint8_t count = 0;
  for (int i = position - 1; i >= 1 && CharAt(text, i) == kCaret; --i) ++count;
  return count;
}

void ProcessCommands(ShortString& line, FormatState& format) {
  format.commandOnly = false;
  format.lineNoJustify = false;
  if (!MayHoldCommand(line)) return;
  // Each search runs on the line as the commands before it have left it.
  for (const LineCommand& command : kLineCommands) {
    const int p = FindCommand(command.letter, line);
    if (p == 0) continue;
    ApplyCommand(command.letter, line, p, format);
    Delete(line, p, command.removed);
  }
  ApplySetCommand(line, format);
}

}  // namespace tavo
