#include "textutil/mark_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "textutil/short_string.h"

namespace tavo {
namespace {

// The forms of the kernel that this build has: the portable one everywhere, the SSE2 one where
// the target has it. Each is tested on its own, whichever one the product uses.
struct MarkForm {
  const char* name;
  void (*markBytes)(const unsigned char*, std::size_t, MarkWord*);
};

const std::vector<MarkForm>& MarkForms() {
  static const std::vector<MarkForm> forms = {
    {"portable", mark_kernel::portable::MarkBytes},
#if TAVO_SSE2
    {"sse2", mark_kernel::sse2::MarkBytes},
#endif
  };
  return forms;
}

bool Marked(const std::string& bytes, std::size_t i, MarkKind kind) {
  const char c = bytes[i];
  if (kind == kLineEndMarks) return c == '\r' || c == '\n';
  if (kind == kSpaceMarks) return c == ' ';
  return c == '^';
}

constexpr MarkKind kKinds[] = {kLineEndMarks, kSpaceMarks, kCaretMarks};

// Bytes of every kind and their neighbours in value (a tab, VT, FF, ']', '_', a high byte).
std::string RandomBytes(std::size_t size, std::mt19937& rng) {
  static const std::string kAlphabet = std::string("\r\n ^\t\v\f]_a\xad\xde", 12) + '\0';
  std::string bytes(size, ' ');
  for (char& c : bytes) c = kAlphabet[rng() % kAlphabet.size()];
  return bytes;
}

// Every length up to a few words, read from a buffer of exactly that length (so that a sanitizer
// sees a read beyond it) into marks filled with stale bits first: every bit stands for its byte,
// and every bit beyond the bytes, up to the end of the words the marks take, is clear.
TEST(MarkBytesTest, EveryFormMarksEachByteAndNothingElse) {
  std::mt19937 rng(0x6d61);
  for (std::size_t size = 0; size <= 4 * kMarkWordBits + 3; ++size) {
    const std::string bytes = RandomBytes(size, rng);
    const std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    for (const MarkForm& form : MarkForms()) {
      SCOPED_TRACE(testing::Message() << form.name << ", " << size << " bytes");
      std::vector<MarkWord> marks(MarkWordsFor(size), MarkWord{~0ULL, ~0ULL, ~0ULL});
      form.markBytes(exact.data(), size, marks.data());
      for (const MarkKind kind : kKinds) {
        for (std::size_t i = 0; i < marks.size() * kMarkWordBits; ++i) {
          const bool bit = (marks[i / kMarkWordBits].*kind >> (i % kMarkWordBits) & 1) != 0;
          ASSERT_EQ(bit, i < size && Marked(bytes, i, kind)) << "byte " << i;
        }
      }
    }
  }
}

// The spaces alone of every length up to a ShortString's, read from a buffer of exactly the
// readable bytes (the text's own, or the 255 of a ShortString) into marks filled with stale bits
// first: each space is marked, and nothing else of any kind.
TEST(MarkSpacesTest, EveryFormMarksTheSpacesAndNothingElse) {
  std::mt19937 rng(0x7370);
  const std::pair<const char*, void (*)(const unsigned char*, std::size_t, std::size_t, MarkWord*)>
      forms[] = {
        {"portable", mark_kernel::portable::MarkSpaces},
#if TAVO_SSE2
        {"sse2", mark_kernel::sse2::MarkSpaces},
#endif
      };
  for (std::size_t size = 0; size <= kMaxShortLength; ++size) {
    const std::string bytes = RandomBytes(kMaxShortLength, rng);
    for (const std::size_t readable :
         {std::max(size, kVectorBytes), std::size_t{kMaxShortLength}}) {
      const std::vector<unsigned char> exact(bytes.begin(), bytes.begin() + readable);
      for (const auto& [name, markSpaces] : forms) {
        SCOPED_TRACE(testing::Message() << name << ", " << size << " of " << readable << " bytes");
        std::vector<MarkWord> marks(MarkWordsFor(size), MarkWord{~0ULL, ~0ULL, ~0ULL});
        markSpaces(exact.data(), size, readable, marks.data());
        for (const MarkKind kind : kKinds) {
          for (std::size_t i = 0; i < marks.size() * kMarkWordBits; ++i) {
            const bool bit = (marks[i / kMarkWordBits].*kind >> (i % kMarkWordBits) & 1) != 0;
            ASSERT_EQ(bit, kind == kSpaceMarks && i < size && bytes[i] == ' ') << "byte " << i;
          }
        }
      }
    }
  }
}

// The readers of marks against a plain look at the bytes, from every place and over every
// stretch of a text that spans several words.
TEST(MarksTest, ReadersAgreeWithTheBytesFromEveryPlace) {
  std::mt19937 rng(0x7265);
  const std::string bytes = RandomBytes(3 * kMarkWordBits + 17, rng);
  const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
  std::vector<MarkWord> marks(MarkWordsFor(bytes.size()));
  MarkBytes(text, bytes.size(), marks.data());
  for (const MarkKind kind : kKinds) {
    for (std::size_t from = 0; from <= bytes.size(); ++from) {
      const std::uint64_t bits = MarksFrom(marks.data(), from, kind);
      for (std::size_t i = 0; i < kMarkWordBits; ++i) {
        const bool expected = from + i < bytes.size() && Marked(bytes, from + i, kind);
        ASSERT_EQ((bits >> i & 1) != 0, expected) << "from " << from << ", bit " << i;
      }
      for (std::size_t to = from; to <= bytes.size(); to += 1 + to % 7) {
        SCOPED_TRACE(testing::Message() << "[" << from << ", " << to << ")");
        std::size_t marked = to;
        std::size_t unmarked = to;
        std::size_t endOfMarked = from;
        std::size_t endOfUnmarked = from;
        for (std::size_t i = from; i < to; ++i) {
          if (Marked(bytes, i, kind)) {
            marked = std::min(marked, i);
            endOfMarked = i + 1;
          } else {
            unmarked = std::min(unmarked, i);
            endOfUnmarked = i + 1;
          }
        }
        ASSERT_EQ(FindMarked(marks.data(), from, to, kind), marked);
        ASSERT_EQ(FindUnmarked(marks.data(), from, to, kind), unmarked);
        ASSERT_EQ(EndOfMarked(marks.data(), from, to, kind), endOfMarked);
        ASSERT_EQ(EndOfUnmarked(marks.data(), from, to, kind), endOfUnmarked);
        ASSERT_EQ(AnyMarked(marks.data(), from, to, kind), marked < to);
      }
    }
  }
}

}  // namespace
}  // namespace tavo
