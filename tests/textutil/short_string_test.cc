/*
 * Checks the operations on ShortString, a text of at most 255 characters whose positions count
 * from 1, against ordinary std::string values. Most tests walk a table: a row's texts go in
 * through MakeShort, the operation runs, and ToString brings the result back for comparison, with
 * the row's name in the trace of a failure. Operations that write to a destination are also run
 * with the source as destination, or, for Insert, with the text inserted into itself. The last
 * test leaves ShortString aside and runs the raw byte moves over buffers whose untouched bytes can
 * be recognised.
 */
#include "textutil/short_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

// "0123456789" repeated and cut to `length`, so that a test can see which characters of a long
// text were kept.
std::string Digits(int length) {
  // Whole blocks of ten are appended, so the text may overshoot by up to nine characters before
  // the cut: 255 grows to 260 first. Position p holds the digit (p - 1) % 10, which makes the
  // 255th character '4'.
  std::string text;
  while (static_cast<int>(text.size()) < length) text += "0123456789";
  return text.substr(0, length);
}

// The parentheses matter: with braces, std::string would prefer its initializer-list constructor
// and take the count as a character.
std::string Repeat(char c, int count) { return std::string(count, c); }

// A text whose storage still holds characters past its length.
ShortString WithStaleTail(std::string_view text, int length) {
  ShortString result = MakeShort(text);
  // Lowering the length alone leaves the old characters in place: "abXY" with length 2 reads as
  // "ab" while 'X' and 'Y' stay behind it. `length` must not exceed the length of the text, or the
  // result would take in characters that were never set.
  result.length = static_cast<std::uint8_t>(length);
  return result;
}

TEST(ShortStringTest, MakeShortKeepsFirst255) {
  const std::string long_text = Digits(300);
  EXPECT_EQ(ToString(MakeShort(long_text)), long_text.substr(0, 255));
  // 255 is the longest text that must come through uncut, so this pins the limit from below as the
  // 300 above does from beyond it.
  EXPECT_EQ(Length(MakeShort(Digits(255))), 255);
}

TEST(ShortStringTest, Concat) {
  struct Row {
    const char* name;
    std::string a, b, expected;
  };
  const std::vector<Row> rows = {
      {"plain", "ab", "cd", "abcd"},
      {"both empty", "", "", ""},
      {"200 and 100 keep the first 55 of the second", Repeat('a', 200), Digits(100),
       Repeat('a', 200) + Digits(55)},
      {"full first drops the second", Digits(255), "xyz", Digits(255)},
      {"empty first", "", Digits(255), Digits(255)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToString(Concat(MakeShort(row.a), MakeShort(row.b))), row.expected);
  }
}

TEST(ShortStringTest, Substring) {
  struct Row {
    const char* name;
    std::string text;
    int index, count;
    std::string expected;
  };
  // An index below 1 is moved to 1 without shortening the count: index 0 with count 2 still gives
  // two characters, "ab". The large counts guard the end computation: 255 + 255 does not fit in a
  // byte, and the one character left is the 255th digit, '4'.
  const std::vector<Row> rows = {
      {"middle", "abcde", 2, 3, "bcd"},
      {"index 0 counts as 1", "abcde", 0, 2, "ab"},
      {"index -1 counts as 1", "abcde", -1, 2, "ab"},
      {"index at the length", "abcde", 5, 3, "e"},
      {"index length + 1 is empty", "abcde", 6, 3, ""},
      {"count 0 is empty", "abcde", 2, 0, ""},
      {"count -1 is empty", "abcde", 2, -1, ""},
      {"count 1000 runs to the end", "abcde", 3, 1000, "cde"},
      {"index 255 of a full text", Digits(255), 255, 255, "4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToString(Substring(MakeShort(row.text), row.index, row.count)), row.expected);
  }
}

TEST(ShortStringTest, Delete) {
  struct Row {
    const char* name;
    std::string text;
    int index, count;
    std::string expected;
  };
  // Unlike Substring, an index of 0 is not raised to 1 here. With index 0 and count 3 the kept
  // back part starts at position 3, so only "ab" goes. Deleting the last character of a full text
  // puts that start at 256, one more than a byte can hold.
  const std::vector<Row> rows = {
      {"middle", "abcdef", 2, 3, "aef"},
      {"count 0 changes nothing", "abcdef", 2, 0, "abcdef"},
      {"count -1 changes nothing", "abcdef", 2, -1, "abcdef"},
      {"index length + 1 changes nothing", "abcdef", 7, 2, "abcdef"},
      {"5 at length - 1 removes the last two", "abcdef", 5, 5, "abcd"},
      {"whole text", "abcdef", 1, 6, ""},
      // The front part (1, index - 1) is empty and the back part starts at index + count.
      {"index 0 removes count - 1", "abcdef", 0, 3, "cdef"},
      {"last of a full text", Digits(255), 255, 1, Digits(254)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Delete changes its argument in place, so each row works on a fresh copy.
    ShortString text = MakeShort(row.text);
    Delete(text, row.index, row.count);
    EXPECT_EQ(ToString(text), row.expected);
  }
}

TEST(ShortStringTest, Insert) {
  struct Row {
    const char* name;
    std::string insertion, text;
    int index;
    std::string expected;
  };
  const std::string full = Digits(255);
  // The result is cut at 255 after the insertion, so what is lost comes off the end. Into a full
  // text at 10, 9 old characters, the "X" and 245 more make 255. At index 300 the insertion itself
  // is cut: 254 old characters leave room for one of the two.
  const std::vector<Row> rows = {
      {"middle", "XY", "abcd", 3, "abXYcd"},
      {"index 1 puts it in front", "X", "abc", 1, "Xabc"},
      {"index 0 puts it in front", "X", "abc", 0, "Xabc"},
      {"index at the length goes before the last", "X", "abc", 3, "abXc"},
      {"index length + 1 appends", "X", "abc", 4, "abcX"},
      {"index 300 appends", "X", "abc", 300, "abcX"},
      {"into the empty text", "X", "", 1, "X"},
      {"empty insertion", "", "abc", 2, "abc"},
      {"into 255 at 10 loses the old last", "X", full, 10,
       full.substr(0, 9) + "X" + full.substr(9, 245)},
      {"two into 254 at 1 loses one of the old", "XY", Digits(254), 1, "XY" + Digits(253)},
      {"index 300 into 254 keeps the first 255", "XY", Digits(254), 300, Digits(254) + "X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShortString text = MakeShort(row.text);
    Insert(MakeShort(row.insertion), text, row.index);
    EXPECT_EQ(ToString(text), row.expected);
  }
  // The inserted text may be the variable itself: it is taken as it was before the insertion.
  ShortString self = MakeShort("abc");
  // "a" stays in front, the whole old "abc" follows, then the old rest "bc". Reading the insertion
  // from the variable while it is being overwritten would give something else.
  Insert(self, self, 2);
  EXPECT_EQ(ToString(self), "aabcbc");
  ShortString long_self = MakeShort(Digits(200));
  // The first 100 characters stay and the old 200 are inserted after them. Only 155 of those fit
  // below 255, and the old back part drops out altogether.
  Insert(long_self, long_self, 101);
  EXPECT_EQ(ToString(long_self), Digits(100) + Digits(155));
}

TEST(ShortStringTest, FindFirst) {
  struct Row {
    const char* name;
    std::string pattern, text;
    int expected;
  };
  // Results are positions counted from 1, with 0 for no occurrence. An empty pattern is found at 1
  // only if the text has a first position, so in the empty text it gives 0.
  const std::vector<Row> rows = {
      {"first of two", "bc", "abcbc", 2},
      {"at the end", "c", "abc", 3},
      {"whole text", "abc", "abc", 1},
      {"absent", "x", "abc", 0},
      {"empty pattern", "", "abc", 1},
      {"empty pattern in empty text", "", "", 0},
      {"pattern longer than text", "abcd", "abc", 0},
      {"partial match at the end", "cd", "abc", 0},
      {"at 255", "x", Digits(254) + "x", 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindFirst(MakeShort(row.pattern), MakeShort(row.text)), row.expected);
  }
}

TEST(ShortStringTest, Equality) {
  struct Row {
    const char* name;
    ShortString a, b;
    bool equal;
  };
  const std::vector<Row> rows = {
      {"same", MakeShort("abc"), MakeShort("abc"), true},
      {"both empty", MakeShort(""), MakeShort(""), true},
      {"trailing space counts", MakeShort("abc"), MakeShort("abc "), false},
      {"letter case counts", MakeShort("a"), MakeShort("A"), false},
      {"one code differs", MakeShort("abc"), MakeShort("abd"), false},
      {"characters past the length do not count", WithStaleTail("abXY", 2),
       WithStaleTail("abZW", 2), true},
      {"stale tail against a plain text", WithStaleTail("abXY", 2), MakeShort("ab"), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Comparing the outcome with a bool lets one table hold equal and unequal pairs; both orders
    // are tried because a stale tail may be on either side.
    EXPECT_EQ(row.a == row.b, row.equal);
    EXPECT_EQ(row.b == row.a, row.equal);
  }
}

std::string Codes(int first, int last) {
  std::string text;
  // The counter is an int so that the loop can end after 255; an unsigned char would wrap to 0 and
  // stay within the bound.
  for (int code = first; code <= last; ++code) text += static_cast<char>(code);
  return text;
}

TEST(ShortStringTest, UpperCopy) {
  struct Row {
    const char* name;
    std::string source, expected;
  };
  // The neighbours are the codes just outside the two letter ranges. Shifting one code too many by
  // 32 would show at once, as '`' would become '@' and '{' would become '['.
  const std::vector<Row> rows = {
      {"mixed text", "Hello, world! az{", "HELLO, WORLD! AZ{"},
      {"a to z", Codes('a', 'z'), Codes('A', 'Z')},
      {"neighbours of a to z stay", "`{@[", "`{@["},
      {"codes 128 to 255 stay", Codes(128, 255), Codes(128, 255)},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The old content is longer than the rows' texts, so a copy that left the old length standing
    // would show its remains.
    ShortString destination = MakeShort("stale text that is longer than some rows");
    UpperCopy(MakeShort(row.source), destination);
    EXPECT_EQ(ToString(destination), row.expected);
    ShortString same = MakeShort(row.source);
    UpperCopy(same, same);
    EXPECT_EQ(ToString(same), row.expected) << "source as destination";
  }
}

TEST(ShortStringTest, PosFrom) {
  struct Row {
    const char* name;
    std::string pattern, text;
    int start, expected;
  };
  // From a start of 1 or more the result is a position in the whole text, not relative to the
  // start. Start 0 gives one less: the space at 3 is reported as 2, and a hit at 1 as 0, which
  // looks the same as no hit.
  const std::vector<Row> rows = {
      {"space from 1", " ", "aa bb cc", 1, 3},
      {"space from the space", " ", "aa bb cc", 3, 3},
      {"space from past the first", " ", "aa bb cc", 4, 6},
      {"space from the last character", " ", "aa bb cc", 8, 0},
      {"space from past the end", " ", "aa bb cc", 9, 0},
      {"start 0 gives the position less one", " ", "aa bb cc", 0, 2},
      {"start 0 with a hit at 1", " ", " ab", 0, 0},
      {"two characters from 3", "bc", "abcbc", 3, 4},
      {"pattern running past the end", "cd", "abc", 3, 0},
      {"empty pattern inside", "", "abc", 2, 2},
      {"empty pattern past the end", "", "abc", 4, 0},
      {"empty pattern from 0", "", "abc", 0, 0},
      {"pattern longer than text", "abcd", "abc", 1, 0},
      {"empty text", " ", "", 1, 0},
      {"hit at 255 from 255", " ", Digits(254) + " ", 255, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(
        PosFrom(MakeShort(row.pattern), MakeShort(row.text), static_cast<std::uint8_t>(row.start)),
        row.expected);
  }
}

TEST(ShortStringTest, PosBackFrom) {
  struct Row {
    const char* name;
    std::string pattern, text;
    int start, expected;
  };
  // Start limits where an occurrence may begin, not where it ends: in "abcbc", start 4 finds the
  // "bc" at 4 and 5, while start 3 falls back to 2. An empty pattern past the end gives length +
  // 1, where PosFrom gives 0.
  const std::vector<Row> rows = {
      {"space from the end", " ", "aa bb cc", 8, 6},
      {"space from the space", " ", "aa bb cc", 6, 6},
      {"space from the middle", " ", "aa bb cc", 5, 3},
      {"space from before the first", " ", "aa bb cc", 2, 0},
      {"start 0", " ", "aa bb cc", 0, 0},
      {"start 0 with a space at 1", " ", " ab", 0, 0},
      {"space at 1 from 1", " ", " ab", 1, 1},
      {"start past the end", " ", "aa bb cc", 255, 6},
      {"two characters from 3", "bc", "abcbc", 3, 2},
      {"an occurrence may extend past start", "bc", "abcbc", 4, 4},
      {"two characters from 255", "bc", "abcbc", 255, 4},
      {"empty pattern inside", "", "abc", 2, 2},
      {"empty pattern past the end gives length + 1", "", "abc", 9, 4},
      {"empty pattern from 0", "", "abc", 0, 0},
      {"pattern longer than text", "abcd", "abc", 255, 0},
      {"empty text", " ", "", 5, 0},
      {"hit at 255 from 255", " ", Digits(254) + " ", 255, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PosBackFrom(MakeShort(row.pattern), MakeShort(row.text),
                          static_cast<std::uint8_t>(row.start)),
              row.expected);
  }
}

TEST(ShortStringTest, PadSpaces) {
  struct Row {
    const char* name;
    std::string source;
    int count;
    std::string expected;
  };
  // The count is the number of spaces to append, not a width to reach, and the result stops at
  // 255: 250 characters with a count of 10 get five spaces.
  const std::vector<Row> rows = {
      {"empty with 4", "", 4, "    "},
      {"count 0", "ab", 0, "ab"},
      {"250 with 10 stops at 255", Digits(250), 10, Digits(250) + "     "},
      {"full text", Digits(255), 1, Digits(255)},
      {"count 255", "ab", 255, "ab" + Repeat(' ', 253)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto count = static_cast<std::uint8_t>(row.count);
    ShortString destination = MakeShort("stale");
    PadSpaces(MakeShort(row.source), destination, count);
    EXPECT_EQ(ToString(destination), row.expected);
    ShortString same = MakeShort(row.source);
    PadSpaces(same, same, count);
    EXPECT_EQ(ToString(same), row.expected) << "source as destination";
  }
}

TEST(ShortStringTest, TrimRight) {
  struct Row {
    const char* name;
    std::string source, expected;
  };
  // Only the space, code 32, is trimmed. The row with code 0 passes its length of 3 explicitly,
  // since a string built from the bare literal would end before that character.
  const std::vector<Row> rows = {
      {"two trailing spaces", "ab  ", "ab"},
      {"only spaces", "   ", ""},
      {"leading space stays", " ab", " ab"},
      {"a tab stops the trimming", "a b \t ", "a b \t"},
      {"code 0 is no space", std::string("ab\0", 3), std::string("ab\0", 3)},
      {"code 160 is no space", "ab\xA0", "ab\xA0"},
      {"empty", "", ""},
      {"full text of spaces", Repeat(' ', 255), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShortString destination = MakeShort("stale");
    TrimRight(MakeShort(row.source), destination);
    EXPECT_EQ(ToString(destination), row.expected);
    ShortString same = MakeShort(row.source);
    TrimRight(same, same);
    EXPECT_EQ(ToString(same), row.expected) << "source as destination";
  }
}

// The moves of a line's bytes: every count up to the longest line, at every offset in a piece of
// 16. The exact forms touch nothing behind the count; the forms for buffers with room behind
// them touch at most 16 bytes more.
TEST(ShortStringTest, CopyTextAndPutSpaces) {
  constexpr std::size_t kRoom = 16;
  // The extra 16 characters keep the longest read inside the source: offset 15 plus count 255 ends
  // at 270 of 271.
  const std::string source = Digits(kMaxShortLength + kRoom);
  const auto* from = reinterpret_cast<const unsigned char*>(source.data());
  for (std::size_t offset = 0; offset < kRoom; ++offset) {
    for (std::size_t count = 0; count <= kMaxShortLength; ++count) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", count " + std::to_string(count));
      const std::string expected = source.substr(offset, count);
      const auto check = [&](void (*move)(unsigned char*, const unsigned char*, std::size_t),
                             const std::string& want, std::size_t touched) {
        // '~' occurs in neither the digits nor the spaces, so a byte written too far stands out.
        // Two rooms behind the longest line leave 16 bytes to check even after a move that may
        // touch 16 more.
        std::string out(kMaxShortLength + 2 * kRoom, '~');
        move(reinterpret_cast<unsigned char*>(out.data()), from + offset, count);
        EXPECT_EQ(out.substr(0, count), want);
        // Bytes between `count` and `count + touched` may hold anything; from there on the filler
        // must be intact.
        EXPECT_EQ(out.substr(count + touched), std::string(out.size() - count - touched, '~'));
      };
      check(CopyText, expected, 0);
      // Rounding a count up to whole pieces of 16 adds at most 15 bytes, as when 1 becomes 16, so
      // the allowance is one less than the room.
      check(CopyTextInSlack, expected, kRoom - 1);
      // The lambda drops the source pointer to give PutSpaces the signature that `check` takes;
      // having no capture, it converts to a plain function pointer.
      check([](unsigned char* to, const unsigned char*, std::size_t n) { PutSpaces(to, n); },
            Repeat(' ', static_cast<int>(count)), 0);
      check([](unsigned char* to, const unsigned char*, std::size_t n) { PutSpacesInSlack(to, n); },
            Repeat(' ', static_cast<int>(count)), kRoom);
    }
  }
}

}  // namespace
}  // namespace tavo
