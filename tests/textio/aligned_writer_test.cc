#include "textio/aligned_writer.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/system.h"
#include "support/temp_dir.h"
#include "textio/output_spool.h"

namespace tavo {
namespace {

using testing::ReadBytes;
using testing::ScopedTempDir;

// Runs of pieces of every size around the alignment, each handed over at once: after every
// write but the last the file ends on a multiple of the alignment and holds the front of all
// that was handed over; after the last it holds all of it.
TEST(WriteAlignedTest, WritesEndOnTheAlignmentUntilTheLast) {
  constexpr std::size_t kAlignment = 16;
  const std::vector<std::vector<std::size_t>> calls = {
      {0},            // nothing
      {5, 3},         // less than the alignment: all waits
      {7},            // the waiting bytes reach the alignment exactly
      {40},           // two multiples and a rest
      {1, 0, 15, 2},  // pieces around a multiple
      {16, 16, 16},   // nothing waits before or after
      {3},
      {},                                                       // no pieces
      {31, 33, 17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},  // the most pieces
  };
  ScopedTempDir dir;
  LineSpool spool;
  ASSERT_TRUE(OpenOutput(spool, dir.Path("out")));
  AlignedWriter writer;
  ASSERT_TRUE(ReserveAlignedWriter(writer, kAlignment));
  // Every byte tells its place in the output.
  std::string handedOver;
  for (std::size_t call = 0; call < calls.size(); ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    std::vector<std::string> texts;
    std::size_t place = handedOver.size();
    for (const std::size_t size : calls[call]) {
      std::string& text = texts.emplace_back();
      for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('!' + place++ % 90);
    }
    std::vector<std::span<const unsigned char>> pieces;
    for (const std::string& text : texts) {
      pieces.emplace_back(reinterpret_cast<const unsigned char*>(text.data()), text.size());
      handedOver += text;
    }
    const bool last = call + 1 == calls.size();
    ASSERT_TRUE(WriteAligned(writer, spool.file, pieces, last));
    const std::string written = ReadBytes(dir.Path("out"));
    const std::size_t expected = last ? handedOver.size() : handedOver.size() / 16 * 16;
    EXPECT_EQ(written, handedOver.substr(0, expected));
  }
  ASSERT_TRUE(CloseOutput(spool));
}

TEST(WriteAlignedTest, AFullDiskFailsTheWriteThatReachesTheAlignment) {
  if (testing::kOnWindows) GTEST_SKIP() << "Windows has no /dev/full";
  LineSpool spool;
  ASSERT_TRUE(OpenOutput(spool, "/dev/full"));
  AlignedWriter writer;
  ASSERT_TRUE(ReserveAlignedWriter(writer, 16));
  const std::string text(10, 't');
  const std::span<const unsigned char> piece(reinterpret_cast<const unsigned char*>(text.data()),
                                             text.size());
  EXPECT_TRUE(WriteAligned(writer, spool.file, {&piece, 1}, false));  // waits, nothing written
  EXPECT_FALSE(WriteAligned(writer, spool.file, {&piece, 1}, false));
  EXPECT_FALSE(WriteAligned(writer, spool.file, {}, true));
  AbandonOutput(spool);
}

}  // namespace
}  // namespace tavo
