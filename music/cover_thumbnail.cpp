/*
 * Turns an RGB picture into a small palette image. make_cover_thumbnail runs the stages in a fixed
 * order: crop dark bars, average the centre square into a grid of cells, boost the cells, then
 * choose a palette and give every cell the index of its nearest entry. The stages hand values on
 * and share no state; Picture merely points into the caller's buffer, which must outlive the call.
 * The result is built locally and assigned at the end, so a refused input leaves `out` as it was.
 */
#include <algorithm>
#include <vector>

#include "music/cover_image.h"

namespace vormelind {
namespace {

// Signed 32-bit channels let differences go negative and let weighted products such as 587 * 255
// fit without casts.
struct Rgb {
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
};

constexpr int32_t kDarkMax = 27;            // each channel at most this
constexpr int32_t kBorderDarkPercent = 97;  // of a line's samples
constexpr int32_t kSampleStep = 3;
constexpr int32_t kMinBoxRange = 8;  // boxes flatter than this are not split

// The pixel grid of the decoded image.
class Picture {
 public:
  Picture(const uint8_t* rgb, int32_t width, int32_t height)
      : rgb_(rgb), width_(width), height_(height) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // The 64-bit coordinates keep y * width + x from overflowing on large pictures. Nothing is
  // bounds-checked, so callers must stay inside the grid.
  Rgb at(int64_t x, int64_t y) const {
    const uint8_t* p = rgb_ + (y * width_ + x) * 3;
    return {p[0], p[1], p[2]};
  }

  bool is_dark(int64_t x, int64_t y) const {
    Rgb c = at(x, y);
    return c.r <= kDarkMax && c.g <= kDarkMax && c.b <= kDarkMax;
  }

  // Compares without division. Of 33 samples one bright one already rules a border out (3200 <
  // 3201); of 34, one is tolerated (3300 >= 3298).
  bool is_border_row(int32_t y) const {
    int64_t samples = 0;
    int64_t dark = 0;
    for (int64_t x = 0; x < width_; x += kSampleStep, ++samples) dark += is_dark(x, y) ? 1 : 0;
    return 100 * dark >= kBorderDarkPercent * samples;
  }

  // Looks at the rows left after the top and bottom crop, because letterbox rows would count as
  // dark in every column.
  bool is_border_column(int32_t x, int32_t top, int32_t rows) const {
    int64_t samples = 0;
    int64_t dark = 0;
    for (int64_t k = 0; k < rows; k += kSampleStep, ++samples) dark += is_dark(x, top + k) ? 1 : 0;
    return 100 * dark >= kBorderDarkPercent * samples;
  }

 private:
  const uint8_t* rgb_;
  int32_t width_;
  int32_t height_;
};

struct Area {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Letterbox and pillarbox bars, each at most a quarter of the side; a crop
// that would keep less than half of a side is not taken.
Area crop_dark_border(const Picture& picture) {
  const int32_t w_full = picture.width();
  const int32_t h_full = picture.height();
  // Integer division sets the limit: a height of 10 allows 10 / 4 = 2 rows from each end, so 6
  // remain even when everything is dark.
  int32_t top = 0;
  while (top < h_full / 4 && picture.is_border_row(top)) ++top;
  int32_t bottom = h_full;
  while (bottom > h_full - h_full / 4 && picture.is_border_row(bottom - 1)) --bottom;
  const int32_t h = bottom - top;

  int32_t left = 0;
  if (w_full / 4 >= 1 && h >= 1) {
    while (left < w_full / 4 && picture.is_border_column(left, top, h)) ++left;
  }
  int32_t right = w_full;
  while (right > w_full - w_full / 4 && h >= 1 && picture.is_border_column(right - 1, top, h)) {
    --right;
  }
  const int32_t w = right - left;

  if (w < w_full / 2 || h < h_full / 2) return {0, 0, w_full, h_full};
  return {left, top, w, h};
}

using Cells = std::array<Rgb, kCoverPixels>;

// Averages of the square's pixels per cell. When the square is smaller than
// the grid, an empty cell copies the cell of its source pixel.
Cells downscale(const Picture& picture, const Area& area) {
  const int64_t side = std::min(area.width, area.height);
  const int64_t x0 = area.left + (area.width - side) / 2;
  const int64_t y0 = area.top + (area.height - side) / 2;
  struct Sum {
    uint64_t r = 0, g = 0, b = 0, n = 0;
  };
  std::vector<Sum> sums(kCoverPixels);
  for (int64_t y = 0; y < side; ++y) {
    // y stays below side, so the row never exceeds 31. With side 100, y = 3 gives 96 / 100 = 0, y
    // = 4 gives 1 and y = 99 gives 31.
    const int64_t row = kCoverSide * y / side;
    for (int64_t x = 0; x < side; ++x) {
      Sum& s = sums[row * kCoverSide + kCoverSide * x / side];
      Rgb c = picture.at(x0 + x, y0 + y);
      s.r += c.r;
      s.g += c.g;
      s.b += c.b;
      s.n += 1;
    }
  }
  // Divides by the pixel count, so it may be called for filled cells only.
  auto mean = [&](size_t i) -> Rgb {
    const Sum& s = sums[i];
    return {static_cast<int32_t>(s.r / s.n), static_cast<int32_t>(s.g / s.n),
            static_cast<int32_t>(s.b / s.n)};
  };
  Cells cells{};
  for (int64_t r = 0; r < kCoverSide; ++r) {
    for (int64_t c = 0; c < kCoverSide; ++c) {
      const size_t i = r * kCoverSide + c;
      if (sums[i].n > 0) {
        cells[i] = mean(i);
        continue;
      }
      // Happens when side is below 32. With side 16, pixel 1 lands in column 2 and column 3 stays
      // empty; 3 * 16 / 32 leads back to pixel 1, so column 3 copies column 2.
      const int64_t source_x = c * side / kCoverSide;
      const int64_t source_y = r * side / kCoverSide;
      const size_t source =
          (kCoverSide * source_y / side) * kCoverSide + kCoverSide * source_x / side;
      if (sums[source].n > 0) {
        cells[i] = mean(source);
      } else if (sums[0].n > 0) {
        cells[i] = mean(0);
      }
    }
  }
  return cells;
}

int32_t luma(const Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

// Saturation +25 % around the luma, then contrast +10 % around 128.
Rgb boost(const Rgb& c) {
  const int32_t y = luma(c);
  auto channel = [y](int32_t v) {
    // For (200, 100, 50) the luma is 124; red goes to 219 and then 228, blue to 32 and then 23.
    // White would reach 267, hence the clamp, as rgb565 takes 8-bit channels.
    return std::clamp(128 + ((y + ((v - y) * 125) / 100 - 128) * 110) / 100, 0, 255);
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

int32_t channel_of(const Rgb& c, int channel) {
  return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

// A half-open slice of the shared colour vector. channel and range mean something only after
// measure has run on the current slice.
struct Box {
  size_t begin = 0;
  size_t end = 0;
  int channel = 0;  // the widest: 0 red, 1 green, 2 blue
  int32_t range = 0;
};

void measure(Box& box, const std::vector<Rgb>& colors) {
  int32_t lo[3] = {255, 255, 255};
  int32_t hi[3] = {0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      lo[ch] = std::min(lo[ch], channel_of(colors[i], ch));
      hi[ch] = std::max(hi[ch], channel_of(colors[i], ch));
    }
  }
  // The strict comparisons settle ties in favour of red, then green, so the choice is repeatable.
  box.channel = hi[1] - lo[1] > hi[0] - lo[0] ? 1 : 0;
  if (hi[2] - lo[2] > hi[box.channel] - lo[box.channel]) box.channel = 2;
  box.range = hi[box.channel] - lo[box.channel];
}

// Boxes of at most 12 colours. Sorting is stable, so equal pictures give
// equal palettes on every platform.
std::vector<Box> median_cut(std::vector<Rgb>& colors) {
  std::vector<Box> boxes{{0, colors.size()}};
  while (boxes.size() < kCoverMaxColors) {
    int best = -1;
    int64_t best_score = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      Box& box = boxes[i];
      if (box.end - box.begin < 2) continue;
      measure(box, colors);
      if (box.range <= kMinBoxRange) continue;
      // Weighs spread by population: range 20 over 400 cells (8000) is split before range 100 over
      // 50 cells (5000). On a tie the earlier box wins.
      const int64_t score = int64_t{box.range} * static_cast<int64_t>(box.end - box.begin);
      if (score > best_score) {
        best_score = score;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) break;
    Box& box = boxes[best];
    const int channel = box.channel;
    // Reorders this box's slice alone, so the other boxes keep their colours.
    std::stable_sort(colors.begin() + box.begin, colors.begin() + box.end,
                     [channel](const Rgb& a, const Rgb& b) {
                       return channel_of(a, channel) < channel_of(b, channel);
                     });
    // A chosen box holds at least two colours, so neither half is empty and box_mean never divides
    // by zero.
    const size_t mid = (box.begin + box.end) / 2;
    const size_t end = box.end;
    // Must precede push_back, which may reallocate the vector and leave `box` dangling.
    box.end = mid;
    boxes.push_back({mid, end});
  }
  return boxes;
}

Rgb box_mean(const Box& box, const std::vector<Rgb>& colors) {
  int64_t r = 0, g = 0, b = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    r += colors[i].r;
    g += colors[i].g;
    b += colors[i].b;
  }
  const int64_t n = static_cast<int64_t>(box.end - box.begin);
  return {static_cast<int32_t>(r / n), static_cast<int32_t>(g / n), static_cast<int32_t>(b / n)};
}

// Squared and weighted; a root is needless for comparing. The largest value, 9 * 255 * 255 =
// 585225, fits easily.
int32_t distance(const Rgb& a, const Rgb& b) {
  const int32_t dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

void quantize(const Cells& cells, CoverImage& out) {
  // median_cut reorders its input, so it gets a copy; `cells` must keep grid order for the index
  // pass below.
  std::vector<Rgb> colors(cells.begin(), cells.end());
  std::vector<Box> boxes = median_cut(colors);

  std::vector<Rgb> means;
  for (const Box& box : boxes) means.push_back(box_mean(box, colors));
  std::stable_sort(means.begin(), means.end(), [](const Rgb& a, const Rgb& b) {
    return 299 * a.r + 587 * a.g + 114 * a.b < 299 * b.r + 587 * b.g + 114 * b.b;
  });
  std::vector<Rgb> kept;
  CoverImage image;
  for (const Rgb& c : means) {
    const uint16_t value = rgb565(c.r, c.g, c.b);
    // Different means can share one RGB565 value, as reds 200 and 203 both become 25. After the
    // sort by brightness such twins tend to be neighbours, so the last entry is compared.
    if (!kept.empty() && image.palette[kept.size() - 1] == value) continue;
    image.palette[kept.size()] = value;
    // kept[k] and palette[k] must stay in step: distances use the full-precision colour, but the
    // stored index refers to the palette.
    kept.push_back(c);
  }
  image.count = static_cast<uint8_t>(kept.size());

  for (size_t i = 0; i < kCoverPixels; ++i) {
    uint8_t nearest = 0;
    for (size_t k = 1; k < kept.size(); ++k) {
      if (distance(cells[i], kept[k]) < distance(cells[i], kept[nearest])) {
        nearest = static_cast<uint8_t>(k);
      }
    }
    image.pixels[i] = nearest;
  }
  out = image;
}

}  // namespace

// Keeps the top 5, 6 and 5 bits: (255, 128, 64) gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | (b >> 3));
}

// The buffer must hold width * height * 3 bytes; its length is not passed, so it cannot be tested
// here.
bool make_cover_thumbnail(const uint8_t* rgb, int32_t width, int32_t height, CoverImage& out) {
  if (rgb == nullptr || width < 1 || height < 1) return false;
  const Picture picture(rgb, width, height);
  Cells cells = downscale(picture, crop_dark_border(picture));
  for (Rgb& cell : cells) cell = boost(cell);
  quantize(cells, out);
  return true;
}

}  // namespace vormelind
