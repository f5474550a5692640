#include "support/png_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace tavo::testing {
namespace {

// The pixel the fixtures were written with at (x, y).
Rgb Expected(int x, int y) {
  return Rgb{static_cast<std::uint8_t>((x * 37 + y * 11) & 255),
             static_cast<std::uint8_t>((x * 5 + y * 71 + 3) & 255),
             static_cast<std::uint8_t>((x * y * 13 + 200) & 255)};
}

// Each fixture cycles its rows through the five filters and splits its data over two IDAT
// chunks; each holds one kind of deflate block.
TEST(DecodePngTest, EveryBlockTypeAndFilter) {
  const struct {
    const char* name;
    int width;
    int height;
  } kCases[] = {
      {"stored_rgb.png", 7, 10},
      {"fixed_rgb.png", 7, 10},
      {"dynamic_rgba.png", 40, 25},
  };
  for (const auto& c : kCases) {
    const PngImage image = DecodePng(ReadBytes(std::string(TAVO_FIXTURES) + "/png/" + c.name));
    ASSERT_EQ(image.width, c.width) << c.name;
    ASSERT_EQ(image.height, c.height) << c.name;
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) wrong += image.At(x, y) == Expected(x, y) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(DecodePngTest, RefusesWhatItCannotDecode) {
  const std::string good = ReadBytes(std::string(TAVO_FIXTURES) + "/png/fixed_rgb.png");
  std::string damaged = good;
  damaged[damaged.size() - 20] ^= 0x10;  // inside the image data
  for (const std::string& bytes :
       {std::string("GIF89a"), good.substr(0, good.size() / 2), damaged}) {
    EXPECT_THROW(DecodePng(bytes), std::runtime_error);
  }
}

}  // namespace
}  // namespace tavo::testing
