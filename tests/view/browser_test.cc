// The page in a real browser: tavo-view's HTML for a small fixture, shown by headless Chromium,
// and the pixels of its screenshot checked: a '^A1E' span is yellow on blue, text is on the
// black screen, and the '►' of code 16 is drawn as a triangle, not as a box for a missing glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tavo {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::DecodePng;
using testing::FileExists;
using testing::PngImage;
using testing::ReadBytes;
using testing::Rgb;
using testing::RunTavoBinary;
using testing::ScopedTempDir;
using testing::WriteBytes;

constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kPageBackground{0x30, 0x30, 0x30};
constexpr Rgb kDim{0x80, 0x80, 0x80};
constexpr Rgb kLightRed{0xFF, 0x55, 0x55};

// The rows, top to bottom, in which something other than the black screen and the page around
// it is drawn on the screen, below the heading: one band of rows per line of text.
struct Band {
  int top = 0;
  int bottom = 0;  // the last row
};

// The first row of the black screen.
int ScreenTop(const PngImage& image) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == kBlack) return y;
    }
  }
  return image.height;
}

std::vector<Band> Bands(const PngImage& image) {
  std::vector<Band> bands;
  bool inBand = false;
  for (int y = ScreenTop(image); y < image.height; ++y) {
    bool drawn = false;
    for (int x = 0; x < image.width && !drawn; ++x) {
      const Rgb pixel = image.At(x, y);
      drawn = pixel != kBlack && pixel != kPageBackground;
    }
    if (drawn && !inBand) bands.push_back({y, y});
    if (drawn) bands.back().bottom = y;
    inBand = drawn;
  }
  return bands;
}

// The pixels of one colour in a band: how many, and the first and last column they reach.
struct Extent {
  int count = 0;
  int left = 1 << 30;
  int right = -1;
};

Extent ExtentOf(const PngImage& image, const Band& band, Rgb colour) {
  Extent extent;
  for (int y = band.top; y <= band.bottom; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != colour) continue;
      ++extent.count;
      extent.left = std::min(extent.left, x);
      extent.right = std::max(extent.right, x);
    }
  }
  return extent;
}

bool Lit(Rgb pixel) { return pixel.red + pixel.green + pixel.blue > 3 * 0x50; }

// How many pixels of row `y` between `left` and `right` are lit.
int LitInRow(const PngImage& image, int y, int left, int right) {
  int lit = 0;
  for (int x = left; x <= right; ++x) lit += Lit(image.At(x, y)) ? 1 : 0;
  return lit;
}

bool RunningAsRoot() {
#if defined(_WIN32)
  return false;
#else
  return geteuid() == 0;
#endif
}

// The screenshot of tavo-view's page for `fixture`, taken by headless Chromium in a window of
// `width` by `height` CSS pixels at `scale` device pixels to each.
PngImage PageScreenshot(const ScopedTempDir& dir, const std::string& fixture, int width, int height,
                        const std::string& scale) {
  BinaryRun view;
  view.program = TAVO_VIEW_BINARY;
  view.arguments = {"--html", std::string(TAVO_FIXTURES) + "/" + fixture};
  const BinaryResult page = RunTavoBinary(view);
  EXPECT_EQ(page.exitStatus, 0) << page.standardError;
  WriteBytes(dir.Path("page.html"), page.standardOutput);

  // A profile of its own, nothing fetched from the network, a fixed window and scale.
  BinaryRun browser;
  browser.program = TAVO_CHROMIUM;
  browser.arguments = {"--headless",
                       "--disable-gpu",
                       "--disable-quic",
                       "--no-first-run",
                       "--disable-background-networking",
                       "--disable-component-update",
                       "--disable-sync",
                       "--user-data-dir=" + dir.Path("profile"),
                       "--hide-scrollbars",
                       "--force-device-scale-factor=" + scale,
                       "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                       "--screenshot=" + dir.Path("shot.png"),
                       "file://" + dir.Path("page.html")};
  // Chromium's sandbox refuses to start as root.
  if (RunningAsRoot()) browser.arguments.insert(browser.arguments.begin(), "--no-sandbox");
  const BinaryResult shot = RunTavoBinary(browser);
  EXPECT_EQ(shot.exitStatus, 0) << shot.standardError;
  if (!FileExists(dir.Path("shot.png"))) {
    ADD_FAILURE() << "no screenshot: " << shot.standardError;
    return {};
  }
  return DecodePng(ReadBytes(dir.Path("shot.png")));
}

constexpr const char* kNoChromium =
    "no Chromium found when the build was configured: install the chromium package or set "
    "TAVO_CHROMIUM to the browser (the Windows build never has one under Wine)";

TEST(BrowserTest, PageShowsColoursAndCodePageCharactersOnABlackScreen) {
  if (std::string(TAVO_CHROMIUM).empty()) GTEST_SKIP() << kNoChromium;
  ScopedTempDir dir;
  const PngImage image = PageScreenshot(dir, "view_browser.txt", 1000, 300, "1");
  ASSERT_EQ(image.width, 1000);
  ASSERT_EQ(image.height, 300);

  // The fixture's three lines of text, with empty lines between them.
  const std::vector<Band> bands = Bands(image);
  ASSERT_EQ(bands.size(), 3u);

  // '^A1E', two spaces, six full blocks and two spaces: yellow blocks on a blue ground.
  const Extent blue = ExtentOf(image, bands[0], kBlue);
  const Extent yellow = ExtentOf(image, bands[0], kYellow);
  EXPECT_GT(yellow.count, 400);
  EXPECT_GT(blue.count, 400);
  EXPECT_LT(blue.left, yellow.left);
  EXPECT_GT(blue.right, yellow.right);

  // Six blocks and a word in the screen's light grey, with the black screen behind and beyond.
  const Extent grey = ExtentOf(image, bands[1], kGrey);
  const Extent black = ExtentOf(image, bands[1], kBlack);
  EXPECT_GT(grey.count, 400);
  EXPECT_GT(black.count, grey.count);
  EXPECT_LT(black.left, grey.left);
  EXPECT_GT(black.right, grey.right + 200);
  EXPECT_EQ(ExtentOf(image, bands[1], kBlue).count, 0);

  // '►': its lit pixels form a triangle pointing right, wide across its middle row and narrow
  // at its top, where the outline of a missing-glyph box would be as wide as at its middle.
  const Band& arrow = bands[2];
  int left = image.width;
  int right = -1;
  for (int y = arrow.top; y <= arrow.bottom; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!Lit(image.At(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  const int width = right - left + 1;
  const int height = arrow.bottom - arrow.top + 1;
  ASSERT_GE(width, 4);
  ASSERT_GE(height, 4);
  EXPECT_LT(width, 20);  // one character cell
  const int middle = (arrow.top + arrow.bottom) / 2;
  EXPECT_GE(LitInRow(image, middle, left, right) * 4, width * 3);
  EXPECT_LE(LitInRow(image, arrow.top, left, right) * 2, width);
  EXPECT_LE(LitInRow(image, arrow.bottom, left, right) * 2, width);
  // Lit on its left edge from top to bottom.
  int leftEdge = 0;
  for (int y = arrow.top; y <= arrow.bottom; ++y) leftEdge += Lit(image.At(left, y)) ? 1 : 0;
  EXPECT_GE(leftEdge * 4, height * 3);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// Whether `pixel` is `colour`, give or take what the edges of glyphs blend in.
bool Near(Rgb pixel, Rgb colour) {
  const auto close = [](int a, int b) { return a - b <= 12 && b - a <= 12; };
  return close(pixel.red, colour.red) && close(pixel.green, colour.green) &&
         close(pixel.blue, colour.blue);
}

// A colour logo in a directive line, rows of blocks, and a line of 176 columns, shown at a
// scale of 1.25, where rows of text that are not a whole number of pixels apart leave seams.
TEST(BrowserTest, DirectiveColoursBlockRowsAndALongLine) {
  if (std::string(TAVO_CHROMIUM).empty()) GTEST_SKIP() << kNoChromium;
  ScopedTempDir dir;
  const PngImage image = PageScreenshot(dir, "view_browser_logo.txt", 1800, 300, "1.25");
  ASSERT_EQ(image.width, 2250);
  const std::vector<Band> bands = Bands(image);
  ASSERT_EQ(bands.size(), 3u);

  // The directive's word dimmed, then its '^A1E' logo: yellow blocks on blue, right of the word.
  const Extent word = ExtentOf(image, bands[0], kDim);
  const Extent blue = ExtentOf(image, bands[0], kBlue);
  const Extent yellow = ExtentOf(image, bands[0], kYellow);
  EXPECT_GT(word.count, 10);
  EXPECT_GT(blue.count, 200);
  EXPECT_GT(yellow.count, 200);
  EXPECT_LT(word.right, blue.left);
  EXPECT_LT(blue.left, yellow.left);
  EXPECT_EQ(ExtentOf(image, bands[0], kGrey).count, 0);  // no text in the screen's own grey

  // Three rows of six blocks (the middle row starts with a '▀' and ends with a '▄'), one band:
  // in every column of the four blocks between, yellow from the first full row of pixels to the
  // last, with no seam between the rows.
  const Band& rows = bands[1];
  const Extent blocks = ExtentOf(image, rows, kYellow);
  const int cell = (blocks.right - blocks.left + 1) / 6;
  int columns = 0;
  for (int x = blocks.left + cell + 2; x < blocks.right - cell - 2; ++x) {
    int top = rows.top;
    int bottom = rows.bottom;
    while (top < bottom && !Near(image.At(x, top), kYellow)) ++top;
    while (bottom > top && !Near(image.At(x, bottom), kYellow)) --bottom;
    EXPECT_GE(bottom - top, 3 * 18) << x;  // three rows of text
    for (int y = top; y <= bottom; ++y) {
      ASSERT_TRUE(Near(image.At(x, y), kYellow)) << "seam at " << x << "," << y;
    }
    ++columns;
  }
  EXPECT_GT(columns, 20);

  // 175 blocks of the screen's grey and a red one: the whole line, with the screen beyond it.
  const Extent grey = ExtentOf(image, bands[2], kGrey);
  const Extent red = ExtentOf(image, bands[2], kLightRed);
  ASSERT_GT(red.count, 50);
  const double column = (red.right + 1 - grey.left) / 176.0;
  EXPECT_GT(column, 10.0);
  EXPECT_NEAR(red.left, grey.left + 175 * column, 2);
  EXPECT_GT(ExtentOf(image, bands[2], kBlack).right, red.right);
}

}  // namespace
}  // namespace tavo
