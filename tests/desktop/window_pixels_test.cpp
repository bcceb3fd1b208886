#include "desktop/window/window_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace tavik {
namespace {

// Alphas on both sides of the thresholds the window uses, and far from them.
constexpr uint32_t kEdgeAlphas[] = {0x00, 0x01, 0x02, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF};

// Pixels whose alpha lies near a threshold half of the time.
uint32_t random_pixel(std::mt19937& random) {
  const uint32_t colour = random() & 0xFFFFFF;
  const uint32_t alpha = random() % 2 == 0 ? kEdgeAlphas[random() % std::size(kEdgeAlphas)]
                                           : random() & 0xFF;
  return (alpha << 24) | colour;
}

bool reaches(uint32_t pixel, uint32_t min_alpha) { return (pixel >> 24) >= min_alpha; }

// An area of the picture, from a single pixel to all of it.
ui::Area random_area(std::mt19937& random, int32_t width, int32_t height) {
  const int32_t x1 = static_cast<int32_t>(random() % width);
  const int32_t y1 = static_cast<int32_t>(random() % height);
  return {x1, y1, x1 + static_cast<int32_t>(random() % (width - x1)),
          y1 + static_cast<int32_t>(random() % (height - y1))};
}

TEST(WindowPixelsTest, Premultiply) {
  EXPECT_EQ(premultiply(0x00FFFFFF), 0x00000000u);
  EXPECT_EQ(premultiply(0xFF123456), 0xFF123456u);
  EXPECT_EQ(premultiply(0x80FF0000), 0x80800000u);  // (255 x 128 + 128) >> 8 = 128
  EXPECT_EQ(premultiply(0x01FFFFFF), 0x01010101u);
}

TEST(WindowPixelsTest, PresentsOnlyTheAreaAndNamesRowsWhereTheShapeChanged) {
  constexpr int32_t kWidth = 4;
  std::vector<uint32_t> source(kWidth * 3, 0x80FFFFFF);
  std::vector<uint8_t> inside(source.size(), 0);
  std::vector<uint32_t> target(source.size(), 0xDEADBEEF);
  auto present = [&](const ui::Area& area) {
    return present_area(source.data(), inside.data(), target.data(), kWidth, area, false,
                        kShapeAlpha);
  };
  ui::Area area{1, 1, 2, 1};
  RowSpan rows = present(area);
  EXPECT_EQ(rows.y1, 1);
  EXPECT_EQ(rows.y2, 1);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      bool in_area = y == 1 && (x == 1 || x == 2);
      EXPECT_EQ(target[y * kWidth + x], in_area ? 0x80808080u : 0xDEADBEEFu) << x << "," << y;
    }
  }
  // New colours, and alpha that stays on the same side, leave the shapes alone.
  std::fill(source.begin(), source.end(), 0x81123456);
  EXPECT_TRUE(present(area).empty());
  source[1 * kWidth + 2] = 0x7F123456;
  rows = present(ui::Area{0, 0, 3, 2});
  EXPECT_EQ(rows.y1, 0);  // row 0 was never presented before
  EXPECT_EQ(rows.y2, 2);
  rows = present(ui::Area{0, 0, 3, 2});
  EXPECT_TRUE(rows.empty());
  source[2 * kWidth + 3] = 0;
  rows = present(ui::Area{0, 0, 3, 2});
  EXPECT_EQ(rows.y1, 2);
  EXPECT_EQ(rows.y2, 2);
}

// Widths that are no multiple of 16 pixels, areas from odd columns, both
// thresholds and their neighbours, against a reading pixel by pixel.
TEST(WindowPixelsTest, TrackShapeMatchesAReadingPixelByPixel) {
  struct Case {
    int32_t width;
    uint32_t min_alpha;
  };
  const Case cases[] = {{1, 1},    {15, 0x80}, {16, 0x7F}, {17, 0x80}, {33, 0},
                        {47, 0xFF}, {64, 1},   {450, 0x80}, {31, 256}};
  constexpr int32_t kHeight = 7;
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * kHeight);
    std::vector<uint8_t> inside(pixels.size(), 0);
    std::vector<uint8_t> want(pixels.size(), 0);
    for (int32_t round = 0; round < 40; ++round) {
      const ui::Area changed = random_area(random, c.width, kHeight);
      for (int32_t y = changed.y1; y <= changed.y2; ++y) {
        for (int32_t x = changed.x1; x <= changed.x2; ++x) {
          if (random() % 3 != 0) continue;
          pixels[static_cast<size_t>(y) * c.width + x] = random_pixel(random);
        }
      }
      const ui::Area area = random_area(random, c.width, kHeight);
      RowSpan want_rows;
      for (int32_t y = area.y1; y <= area.y2; ++y) {
        for (int32_t x = area.x1; x <= area.x2; ++x) {
          const size_t i = static_cast<size_t>(y) * c.width + x;
          const uint8_t in = reaches(pixels[i], c.min_alpha);
          if (want[i] == in) continue;
          want[i] = in;
          if (want_rows.empty()) want_rows.y1 = y;
          want_rows.y2 = y;
        }
      }
      const RowSpan rows = track_shape(pixels.data(), inside.data(), c.width, area, c.min_alpha);
      ASSERT_EQ(inside, want) << "width " << c.width << " alpha " << c.min_alpha;
      EXPECT_EQ(rows.empty(), want_rows.empty()) << "width " << c.width << " round " << round;
      if (!want_rows.empty()) {
        EXPECT_EQ(rows.y1, want_rows.y1);
        EXPECT_EQ(rows.y2, want_rows.y2);
      }
    }
  }
}

// Every alpha with every channel value, in rows that start at odd columns
// and end inside a group of four.
TEST(WindowPixelsTest, ShownAreaMatchesThePixelByPixelConversion) {
  constexpr int32_t kWidth = 259;
  constexpr int32_t kHeight = 256;
  std::vector<uint32_t> source(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t c = static_cast<uint32_t>(x) & 0xFF;
      source[static_cast<size_t>(y) * kWidth + x] =
          (static_cast<uint32_t>(y) << 24) | (c << 16) | ((255 - c) << 8) | ((c * 7) & 0xFF);
    }
  }
  const ui::Area areas[] = {{0, 0, kWidth - 1, kHeight - 1}, {1, 3, 257, 200}, {5, 0, 7, 255}};
  for (const ui::Area& area : areas) {
    for (const bool opaque : {false, true}) {
      std::vector<uint32_t> band(static_cast<size_t>(area.width()) * area.height(), 0xDEADBEEF);
      shown_area(source.data(), kWidth, area, opaque, band.data(), area.width());
      for (int32_t y = area.y1; y <= area.y2; ++y) {
        for (int32_t x = area.x1; x <= area.x2; ++x) {
          const uint32_t pixel = source[static_cast<size_t>(y) * kWidth + x];
          const uint32_t want = !opaque                         ? premultiply(pixel)
                                : reaches(pixel, kShapeAlpha) ? pixel | 0xFF000000u
                                                                : 0;
          const uint32_t got = band[static_cast<size_t>(y - area.y1) * area.width() + x - area.x1];
          ASSERT_EQ(got, want) << std::hex << pixel << (opaque ? " opaque" : "");
        }
      }
    }
  }
}

TEST(WindowPixelsTest, ShownAreaFillsABufferOfTheAreaAlone) {
  // A 4 x 3 picture; its 2 x 2 block at (1, 1) lands at the start of a
  // 2-word-a-row buffer, as the window sends it band by band.
  constexpr int32_t kWidth = 4;
  std::vector<uint32_t> source(kWidth * 3);
  for (size_t i = 0; i < source.size(); ++i) source[i] = 0xFF000000u | static_cast<uint32_t>(i);
  source[2 * kWidth + 2] = 0x80FF0000;
  std::vector<uint32_t> band(2 * 2, 0xDEADBEEF);
  shown_area(source.data(), kWidth, ui::Area{1, 1, 2, 2}, false, band.data(), 2);
  EXPECT_EQ(band, (std::vector<uint32_t>{0xFF000005, 0xFF000006, 0xFF000009, 0x80800000}));
  shown_area(source.data(), kWidth, ui::Area{1, 1, 2, 2}, true, band.data(), 2);
  EXPECT_EQ(band[3], 0xFFFF0000u);
}

TEST(WindowPixelsTest, OpaqueKeepsTheColourAtFullAlphaAndCutsSoftPixels) {
  struct Case {
    uint32_t source;
    uint32_t shown;
  };
  const Case cases[] = {{0xFF123456, 0xFF123456},
                        {(kShapeAlpha << 24) | 0x00FF8000, 0xFFFF8000},
                        {((kShapeAlpha - 1) << 24) | 0x00FF8000, 0},
                        {0x00FFFFFF, 0}};
  for (const Case& c : cases) {
    uint32_t source = c.source;
    uint8_t inside = 0;
    uint32_t target = 0xDEADBEEF;
    present_area(&source, &inside, &target, 1, ui::Area{0, 0, 0, 0}, true, kShapeAlpha);
    EXPECT_EQ(target, c.shown) << std::hex << c.source;
  }
}

TEST(WindowPixelsTest, ShapeBoundsHoldEveryPixelInsideTheShape) {
  constexpr int32_t kWidth = 8;
  constexpr uint32_t kIn = kShapeAlpha << 24;
  constexpr uint32_t kSoft = (kShapeAlpha - 1) << 24;
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> inside;  // x, y
    ui::Area area;
    ui::Area want;
  };
  const Case cases[] = {
      {{}, {0, 0, 7, 4}, {}},                                    // nothing inside
      {{{3, 2}}, {0, 0, 7, 4}, {3, 2, 3, 2}},                    // one pixel
      {{{1, 1}, {6, 3}, {4, 0}}, {0, 0, 7, 4}, {1, 0, 6, 3}},    // spread out
      {{{1, 1}, {6, 3}}, {2, 0, 7, 2}, {}},                      // both outside the area
      {{{0, 4}, {7, 4}}, {0, 4, 7, 4}, {0, 4, 7, 4}},            // a row's both ends
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels(kWidth * 5, kSoft);
    for (auto [x, y] : c.inside) pixels[y * kWidth + x] = kIn;
    const ui::Area got = shape_bounds(pixels.data(), kWidth, c.area, kShapeAlpha);
    if (c.want.empty()) {
      EXPECT_TRUE(got.empty());
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(WindowPixelsTest, ShapeBoundsMatchASearchPixelByPixel) {
  std::mt19937 random(11);
  for (const int32_t width : {1, 16, 17, 40, 100}) {
    constexpr int32_t kHeight = 9;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * kHeight);
    for (int32_t round = 0; round < 60; ++round) {
      // Few pixels inside, so that the search has to cross groups.
      for (uint32_t& pixel : pixels) pixel = random() % 40 == 0 ? random_pixel(random) : 0x7FFFFFFF;
      const ui::Area area = random_area(random, width, kHeight);
      ui::Area want{area.x2 + 1, area.y2 + 1, area.x1 - 1, area.y1 - 1};
      for (int32_t y = area.y1; y <= area.y2; ++y) {
        for (int32_t x = area.x1; x <= area.x2; ++x) {
          if (!reaches(pixels[static_cast<size_t>(y) * width + x], kShapeAlpha)) continue;
          want = {std::min(want.x1, x), std::min(want.y1, y), std::max(want.x2, x), y};
        }
      }
      const ui::Area got = shape_bounds(pixels.data(), width, area, kShapeAlpha);
      EXPECT_EQ(got.empty(), want.empty());
      if (!want.empty()) {
        EXPECT_EQ(got, want) << "width " << width << " round " << round;
      }
    }
  }
}

// Only blocks whose pixels differ from the last put come out again, whole
// blocks wide and one rectangle for each run of changed rows.
TEST(ChangedBlocksTest, GivesTheBlocksThatChangedSinceTheLastPut) {
  constexpr int32_t kBlock = ChangedBlocks::kBlockPixels;
  constexpr int32_t kWidth = 3 * kBlock + 5;  // the last block is short
  constexpr int32_t kHeight = 6;
  std::vector<uint32_t> pixels(kWidth * kHeight, 0xFF000000);
  ChangedBlocks blocks;
  blocks.resize(kWidth, kHeight);
  const ui::Area area{3, 1, kWidth - 1, 4};
  using Rects = std::vector<MaskRect>;
  EXPECT_EQ(blocks.update(pixels.data(), area), (Rects{{3, 1, kWidth, 5}})) << "nothing known yet";
  EXPECT_EQ(blocks.update(pixels.data(), area), Rects{}) << "nothing changed";

  pixels[2 * kWidth + kBlock + 1] = 0xFF00FF00;  // row 2, second block
  pixels[3 * kWidth + 3 * kBlock + 2] = 0xFF00FF00;  // row 3, the short block
  pixels[5 * kWidth + 7] = 0xFF00FF00;  // outside the area: waits
  EXPECT_EQ(blocks.update(pixels.data(), area), (Rects{{kBlock, 2, kWidth, 4}}));

  pixels[1 * kWidth + 4] = 0xFF0000FF;  // row 1, first block, cut by the area
  pixels[4 * kWidth + 2 * kBlock] = 0xFF0000FF;  // row 4, third block
  EXPECT_EQ(blocks.update(pixels.data(), area),
            (Rects{{3, 1, kBlock, 2}, {2 * kBlock, 4, 3 * kBlock, 5}}));

  blocks.forget();
  EXPECT_EQ(blocks.update(pixels.data(), ui::Area{0, 5, 10, 5}), (Rects{{0, 5, 11, 6}}));
}

// Changes a hash could miss if built carelessly: a bit in any pixel (the
// last of a block among them), two alpha bits that cancel in a sum, a
// block's contents moved along, the same change in every pixel; in a whole
// block and in one cut short by the window's edge.
TEST(ChangedBlocksTest, EveryChangeOfABlockIsSeen) {
  constexpr int32_t kBlock = ChangedBlocks::kBlockPixels;
  std::mt19937 random(3);
  std::vector<uint32_t> start(2 * kBlock);
  for (uint32_t& pixel : start) pixel = random_pixel(random);
  for (const int32_t width : {kBlock, 7}) {
    std::vector<std::vector<uint32_t>> changed;
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t bit = 0; bit < 32; ++bit) {
        changed.push_back(start);
        changed.back()[x] ^= 1u << bit;
      }
      for (int32_t other = x + 1; other < width; ++other) {
        changed.push_back(start);
        changed.back()[x] ^= 0x80000000u;
        changed.back()[other] ^= 0x80000000u;
      }
    }
    for (int32_t by = 1; by < width; ++by) {
      changed.push_back(start);
      std::copy(start.begin() + by, start.begin() + by + width, changed.back().begin());
    }
    changed.push_back(start);
    for (int32_t x = 0; x < width; ++x) changed.back()[x] += 0x01010101;
    const ui::Area area{0, 0, width - 1, 0};
    for (const std::vector<uint32_t>& pixels : changed) {
      ChangedBlocks blocks;
      blocks.resize(width, 1);
      blocks.update(start.data(), area);
      EXPECT_FALSE(blocks.update(pixels.data(), area).empty()) << "width " << width;
    }
  }
}

// A block counts as changed when any of its pixels, also those outside the
// area, differs from what was there when it was last put.
TEST(ChangedBlocksTest, MatchesAComparisonWithTheLastPut) {
  constexpr int32_t kBlock = ChangedBlocks::kBlockPixels;
  std::mt19937 random(5);
  for (const int32_t width : {kBlock, 3 * kBlock + 7, 450}) {
    constexpr int32_t kHeight = 12;
    const int32_t row_blocks = (width + kBlock - 1) / kBlock;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * kHeight);
    for (uint32_t& pixel : pixels) pixel = random_pixel(random);
    std::vector<uint32_t> put(pixels.size());
    std::vector<bool> known(static_cast<size_t>(row_blocks) * kHeight, false);
    ChangedBlocks blocks;
    blocks.resize(width, kHeight);
    for (int32_t round = 0; round < 50; ++round) {
      // Changes here and there, some of them back to what was put.
      for (int32_t n = static_cast<int32_t>(random() % 6); n > 0; --n) {
        const size_t at = random() % pixels.size();
        pixels[at] = random() % 3 == 0 ? put[at] : random_pixel(random);
      }
      if (round % 17 == 16) {
        blocks.forget();
        std::fill(known.begin(), known.end(), false);
      }
      const ui::Area area = random_area(random, width, kHeight);
      std::vector<MaskRect> want;
      for (int32_t y = area.y1; y <= area.y2; ++y) {
        int32_t left = -1;
        int32_t right = -1;
        for (int32_t b = area.x1 / kBlock; b <= area.x2 / kBlock; ++b) {
          const size_t first = static_cast<size_t>(y) * width + b * kBlock;
          const size_t end = first + std::min(kBlock, width - b * kBlock);
          const size_t block = static_cast<size_t>(y) * row_blocks + b;
          if (known[block] && std::equal(pixels.begin() + first, pixels.begin() + end,
                                         put.begin() + first)) {
            continue;
          }
          std::copy(pixels.begin() + first, pixels.begin() + end, put.begin() + first);
          known[block] = true;
          if (left < 0) left = std::max(b * kBlock, area.x1);
          right = std::min((b + 1) * kBlock, area.x2 + 1);
        }
        if (left < 0) continue;
        if (!want.empty() && want.back().bottom == y) {
          want.back() = {std::min(want.back().left, left), want.back().top,
                         std::max(want.back().right, right), y + 1};
        } else {
          want.push_back({left, y, right, y + 1});
        }
      }
      ASSERT_EQ(blocks.update(pixels.data(), area), want)
          << "width " << width << " round " << round;
    }
  }
}

TEST(AlphaMaskTest, RunsOfVisiblePixelsJoinedAcrossEqualRows) {
  constexpr int32_t kWidth = 6;
  // Rows 0 and 1 equal, row 2 different, row 3 empty.
  std::vector<uint32_t> pixels = {
      0, 0xFF000000, 0x01000000, 0, 0, 0xFF000000,  //
      0, 0xFF000000, 0x01000000, 0, 0, 0xFF000000,  //
      0x10000000, 0, 0, 0, 0, 0,                    //
      0x00FFFFFF, 0, 0, 0, 0, 0};
  AlphaMask mask;
  mask.resize(kWidth, 4);
  EXPECT_TRUE(mask.update(pixels.data(), 0, 3));
  std::vector<MaskRect> want = {{1, 0, 3, 2}, {5, 0, 6, 2}, {0, 2, 1, 3}};
  EXPECT_EQ(mask.rects(), want);

  // Unchanged rows report no change; a changed row does.
  EXPECT_FALSE(mask.update(pixels.data(), 0, 3));
  pixels[3 * kWidth + 4] = 0xFF000000;
  EXPECT_FALSE(mask.update(pixels.data(), 0, 2));
  EXPECT_TRUE(mask.update(pixels.data(), 3, 3));
  EXPECT_EQ(mask.rects().back(), (MaskRect{4, 3, 5, 4}));
}

TEST(AlphaMaskTest, AThresholdLeavesSofterPixelsOutside) {
  std::vector<uint32_t> row = {(kShapeAlpha - 1) << 24, kShapeAlpha << 24, 0xFF000000, 0x01000000};
  AlphaMask shape(kShapeAlpha);
  shape.resize(4, 1);
  shape.update(row.data(), 0, 0);
  EXPECT_EQ(shape.rects(), (std::vector<MaskRect>{{1, 0, 3, 1}}));
}

// A change confined to an area, read back only there, must give the runs a
// whole new reading gives: runs that grow into the area, split inside it,
// or join across its edges included.
TEST(AlphaMaskTest, ReadingAnAreaAloneGivesWhatTheWholeRowGives) {
  constexpr int32_t kWidth = 24;
  struct Case {
    const char* before;  // '#' inside the shape, one row
    const char* after;
    int32_t x1;
    int32_t x2;
  };
  const Case cases[] = {
      {"....####....####........", "....############........", 8, 11},   // joins two runs
      {"....############........", "....####....####........", 8, 11},   // splits one
      {"....####................", "....######..............", 8, 9},    // grows out of a run
      {"......######............", "........####............", 6, 7},    // shrinks from its start
      {"........................", "#.....................##", 0, 23},   // both ends
      {"###.....................", "#######.................", 3, 6},    // touches the area's edge
      {"......................##", "..................######", 18, 21},  // touches from the right
      {"##.##.##.##.##.##.##.##.", "##.##.#####.##.##.##.##.", 8, 8},    // one pixel between many
  };
  auto pixels_of = [](const char* row) {
    std::vector<uint32_t> pixels(kWidth);
    for (int32_t x = 0; x < kWidth; ++x) pixels[x] = row[x] == '#' ? 0xFF000000u : 0;
    return pixels;
  };
  for (const Case& c : cases) {
    AlphaMask mask;
    mask.resize(kWidth, 1);
    mask.update(pixels_of(c.before).data(), 0, 0);
    std::vector<uint32_t> after = pixels_of(c.after);
    EXPECT_TRUE(mask.update(after.data(), ui::Area{c.x1, 0, c.x2, 0})) << c.after;
    AlphaMask whole;
    whole.resize(kWidth, 1);
    whole.update(after.data(), 0, 0);
    EXPECT_EQ(mask.rects(), whole.rects()) << c.before << " -> " << c.after;
  }
}

// The mask's rectangles made afresh from the pixels, the plain way.
std::vector<MaskRect> rects_of(const std::vector<uint32_t>& pixels, int32_t width,
                               uint32_t min_alpha) {
  const int32_t height = static_cast<int32_t>(pixels.size()) / width;
  auto runs_of = [&](int32_t y) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < width; ++x) {
      if (!reaches(pixels[static_cast<size_t>(y) * width + x], min_alpha)) continue;
      if (!runs.empty() && runs.back().second == x) {
        runs.back().second = x + 1;
      } else {
        runs.push_back({x, x + 1});
      }
    }
    return runs;
  };
  std::vector<MaskRect> rects;
  for (int32_t y = 0; y < height;) {
    int32_t end = y + 1;
    while (end < height && runs_of(end) == runs_of(y)) ++end;
    for (auto [left, right] : runs_of(y)) rects.push_back({left, y, right, end});
    y = end;
  }
  return rects;
}

// Changes at the top, in the middle and at the bottom, shapes that come,
// go, grow and join rows above and below, in rows that are no multiple of
// 16 pixels: the mask's rectangles, asked after every change or after
// several, equal those of a mask made afresh.
TEST(AlphaMaskTest, MatchesAMaskMadeAfreshAfterChanges) {
  std::mt19937 random(13);
  for (const uint32_t min_alpha : {1u, kShapeAlpha}) {
    for (const int32_t width : {17, 50}) {
      constexpr int32_t kHeight = 30;
      std::vector<uint32_t> pixels(static_cast<size_t>(width) * kHeight, 0);
      AlphaMask mask(min_alpha);
      mask.resize(width, kHeight);
      std::vector<MaskRect> before;
      for (int32_t round = 0; round < 150; ++round) {
        ui::Area area = random_area(random, width, kHeight);
        if (round % 3 == 1) area.y1 = 0;
        if (round % 3 == 2) area.y2 = kHeight - 1;
        // A box of one alpha, often as wide as the rows around it, so
        // that equal rows come and go.
        const uint32_t pixel = kEdgeAlphas[random() % std::size(kEdgeAlphas)] << 24;
        const int32_t x1 = random() % 2 == 0 ? area.x1 : 0;
        for (int32_t y = area.y1; y <= area.y2; ++y) {
          std::fill_n(pixels.begin() + y * width + x1, area.x2 - x1 + 1, pixel);
        }
        area.x1 = x1;
        const std::vector<MaskRect> want = rects_of(pixels, width, min_alpha);
        EXPECT_EQ(mask.update(pixels.data(), area), want != before) << "round " << round;
        before = want;
        if (random() % 3 == 0) continue;
        ASSERT_EQ(mask.rects(), want) << "width " << width << " round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace tavik

