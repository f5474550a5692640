#include "textio/input_chunks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textio/input_reader.h"

namespace tavo {
namespace {

const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The lines a reader takes from the bytes, as the bytes stand.
std::vector<std::string> LinesOf(const std::string& text) {
  InputReader reader;
  OpenMemoryInput(reader, Bytes(text), text.size());
  std::vector<std::string> lines;
  ShortString line;
  bool atEnd = false;
  while (ReadTextLine(reader, line)) {
    lines.emplace_back(View(line));
    if (!InputAtEnd(reader, atEnd) || atEnd) break;
  }
  return lines;
}

TEST(CutChunkTest, CutsAtTheLastTwoLineStarts) {
  struct Case {
    std::string bytes;
    std::optional<ChunkCut> cut;
  };
  const Case cases[] = {
      {"a\r\nb\r\nc", ChunkCut{3, 6}},
      {"a\r\nb\r\n", ChunkCut{3, 6}},
      {"a\nb\nc\n", ChunkCut{4, 6}},
      {"a\rb\rc", ChunkCut{2, 4}},
      // A CR at the very end may yet be followed by a LF: no line starts behind it.
      {"a\rb\r", std::nullopt},
      {"a\rb\rc\r", ChunkCut{2, 4}},
      // Behind CR LF a line starts after the LF only.
      {"a\r\n\r\nb", ChunkCut{3, 5}},
      {"\n\n", ChunkCut{1, 2}},
      {"abc\r\nd", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const std::optional<ChunkCut> cut = CutChunk(Bytes(c.bytes), c.bytes.size());
    ASSERT_EQ(cut.has_value(), c.cut.has_value());
    if (!cut) continue;
    EXPECT_EQ(cut->ownEnd, c.cut->ownEnd);
    EXPECT_EQ(cut->viewEnd, c.cut->viewEnd);
  }
}

TEST(ShortenOverlongLinesTest, DropsOnlyWhatTheReaderSkips) {
  const std::string kept(255, 'k');
  const std::string cases[] = {
      kept + std::string(1000, 'x') + "\r\nshort\r\n" + kept + "yy\rz",
      "a\n" + kept + std::string(300, ' ') + "\n\n",
      kept + "tail without an end",
      "no long line\r\nat all\r\n",
      std::string(600, ' ') + "\r" + std::string(256, 'q'),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.size());
    std::string shortened = text;
    shortened.resize(
        ShortenOverlongLines(reinterpret_cast<unsigned char*>(shortened.data()), shortened.size()));
    EXPECT_EQ(LinesOf(shortened), LinesOf(text));
    // What is left is no line of more than 255 characters.
    std::size_t run = 0;
    for (const char c : shortened) {
      run = c == '\r' || c == '\n' ? 0 : run + 1;
      ASSERT_LE(run, 255u);
    }
  }
}

}  // namespace
}  // namespace tavo
