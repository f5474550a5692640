// Test support: decodes a PNG file, such as a browser's screenshot, into its pixels, so that a
// test can check what was drawn. Takes what screenshots are: 8 bits a channel, RGB or RGBA, not
// interlaced; inflates the image data itself, with no library beyond the standard one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavo::testing {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top; an alpha channel is dropped

  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

/// The image in `bytes`, a whole PNG file. Throws std::runtime_error on anything it cannot
/// decode: another format, a damaged stream, a checksum that does not match.
PngImage DecodePng(const std::string& bytes);

}  // namespace tavo::testing
