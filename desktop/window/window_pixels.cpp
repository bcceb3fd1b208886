#include "desktop/window/window_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "desktop/window/pixel_groups.h"

namespace tavik {

uint32_t premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 0xFF) return argb;
  if (a == 0) return 0;
  uint32_t r = (((argb >> 16) & 0xFF) * a + 0x80) >> 8;
  uint32_t g = (((argb >> 8) & 0xFF) * a + 0x80) >> 8;
  uint32_t b = ((argb & 0xFF) * a + 0x80) >> 8;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

namespace pixel_groups {
namespace {

// Writes whether each of count pixels reaches the alpha, one byte 0 or 1 a
// pixel; true when any byte changed.
bool track_row(const uint32_t* from, uint8_t* kept, int32_t count, const AlphaTest& test) {
  int32_t x = 0;
  bool changed = false;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  __m128i differ = _mm_setzero_si128();
  for (; x + kGroupPixels <= count; x += kGroupPixels) {
    auto* at = reinterpret_cast<__m128i*>(kept + x);
    const __m128i in = _mm_and_si128(reaching16(from + x, test), one);
    differ = _mm_or_si128(differ, _mm_xor_si128(in, _mm_loadu_si128(at)));
    _mm_storeu_si128(at, in);
  }
  changed = _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF;
#endif
  for (; x < count; ++x) {
    const uint8_t in = test.reaches(from[x]);
    changed |= kept[x] != in;
    kept[x] = in;
  }
  return changed;
}

uint32_t opaque_pixel(uint32_t argb, const AlphaTest& shape) {
  return shape.reaches(argb) ? (argb | 0xFF000000u) : 0;
}

#if defined(__SSE2__)
__m128i opaque4(__m128i pixels, const AlphaTest& shape) {
  return _mm_and_si128(_mm_or_si128(pixels, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u))),
                       reaching4(pixels, shape));
}

// Each channel of two pixels (16 bits each) times its own pixel's alpha, as
// premultiply() rounds it.
__m128i times_alpha(__m128i channels) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xFF), 0xFF);
  const __m128i product = _mm_add_epi16(_mm_mullo_epi16(channels, alpha), _mm_set1_epi16(0x80));
  return _mm_srli_epi16(product, 8);
}

// premultiply() on four pixels: the alpha byte stays, and a pixel of full
// alpha stays whole (the rounding above would darken it).
__m128i premultiply4(__m128i pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i scaled = _mm_packus_epi16(times_alpha(_mm_unpacklo_epi8(pixels, zero)),
                                          times_alpha(_mm_unpackhi_epi8(pixels, zero)));
  const __m128i alpha_byte = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i alpha = _mm_and_si128(pixels, alpha_byte);
  const __m128i full = _mm_cmpeq_epi32(alpha, alpha_byte);
  const __m128i mixed = _mm_or_si128(_mm_andnot_si128(alpha_byte, scaled), alpha);
  return _mm_or_si128(_mm_and_si128(full, pixels), _mm_andnot_si128(full, mixed));
}
#endif

template <bool kOpaque>
void shown_row(const uint32_t* from, uint32_t* to, int32_t count) {
  const AlphaTest shape(kShapeAlpha);
  int32_t x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= count; x += 4) {
    const __m128i pixels = load4(from + x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                     kOpaque ? opaque4(pixels, shape) : premultiply4(pixels));
  }
#endif
  for (; x < count; ++x) to[x] = kOpaque ? opaque_pixel(from[x], shape) : premultiply(from[x]);
}

// The first pixel of row[from, to) that reaches, or to.
int32_t first_reaching(const uint32_t* row, int32_t from, int32_t to, const AlphaTest& test) {
  for (int32_t x = from; x < to; x += kGroupPixels) {
    const uint32_t bits = reaching_bits(row + x, std::min(kGroupPixels, to - x), test);
    if (bits != 0) return x + std::countr_zero(bits);
  }
  return to;
}

// The last pixel of row[from, to) that reaches; one exists.
int32_t last_reaching(const uint32_t* row, int32_t from, int32_t to, const AlphaTest& test) {
  for (int32_t end = to;; end -= kGroupPixels) {
    const int32_t start = std::max(from, end - kGroupPixels);
    const uint32_t bits = reaching_bits(row + start, end - start, test);
    if (bits != 0) return start + std::bit_width(bits) - 1;
  }
}

}  // namespace
}  // namespace pixel_groups

RowSpan track_shape(const uint32_t* source, uint8_t* inside, int32_t width, const ui::Area& area,
                    uint32_t min_alpha) {
  RowSpan changed;
  const pixel_groups::AlphaTest test(min_alpha);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const size_t at = static_cast<size_t>(y) * width + area.x1;
    if (!pixel_groups::track_row(source + at, inside + at, area.width(), test)) continue;
    if (changed.empty()) changed.y1 = y;
    changed.y2 = y;
  }
  return changed;
}

void shown_area(const uint32_t* source, int32_t width, const ui::Area& area, bool opaque,
                uint32_t* target, int32_t target_width) {
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const uint32_t* from = source + static_cast<size_t>(y) * width + area.x1;
    uint32_t* to = target + static_cast<size_t>(y - area.y1) * target_width;
    if (opaque) {
      pixel_groups::shown_row<true>(from, to, area.width());
    } else {
      pixel_groups::shown_row<false>(from, to, area.width());
    }
  }
}

ui::Area shape_bounds(const uint32_t* source, int32_t width, const ui::Area& area,
                      uint32_t min_alpha) {
  ui::Area bounds{area.x2 + 1, area.y2 + 1, area.x1 - 1, area.y1 - 1};
  const pixel_groups::AlphaTest test(min_alpha);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const uint32_t* row = source + static_cast<size_t>(y) * width;
    const int32_t first = pixel_groups::first_reaching(row, area.x1, area.x2 + 1, test);
    if (first > area.x2) continue;
    bounds.x1 = std::min(bounds.x1, first);
    bounds.x2 = std::max(bounds.x2, pixel_groups::last_reaching(row, first, area.x2 + 1, test));
    if (bounds.y1 > y) bounds.y1 = y;
    bounds.y2 = y;
  }
  return bounds;
}

RowSpan present_area(const uint32_t* source, uint8_t* inside, uint32_t* target, int32_t width,
                     const ui::Area& area, bool opaque, uint32_t min_alpha) {
  RowSpan changed = track_shape(source, inside, width, area, min_alpha);
  shown_area(source, width, area, opaque, target + static_cast<size_t>(area.y1) * width + area.x1,
             width);
  return changed;
}

namespace {

constexpr int32_t kBlockWords = ChangedBlocks::kBlockPixels / 2;  // two pixels a word

// A fixed key for each word of a block, so that equal words in different
// places count differently.
constexpr std::array<uint64_t, kBlockWords> block_keys() {
  std::array<uint64_t, kBlockWords> keys{};
  uint64_t state = 0x51AB2E7C0FFEE5EDull;
  for (uint64_t& key : keys) {  // splitmix64
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    key = z ^ (z >> 31);
  }
  return keys;
}
alignas(16) constexpr std::array<uint64_t, kBlockWords> kBlockKeys = block_keys();

// A block's hash is made in two lanes, the even and the odd words. Each
// word, keyed, multiplies its two pixels, a product independent of the
// others, so that no chain of multiplications holds the block up and no
// change of two bits cancels for certain, as it can in such a chain. A
// pixel equal to its key would make the product 0 and hide its neighbour,
// so every word is also summed as it stands, into the other lane's result.
struct BlockLanes {
  uint64_t products[2] = {0, 0};
  uint64_t sums[2] = {0, 0};
};

// Never 0, which stands for "not known".
uint64_t fold(const BlockLanes& lanes) {
  const uint64_t hash = (lanes.products[0] + lanes.sums[1]) ^
                        std::rotl(lanes.products[1] + lanes.sums[0], 32);
  return hash != 0 ? hash : 1;
}

#if defined(__SSE2__)
// Four pixels, two words, into the lanes.
inline void add_words(const uint32_t* pixels, const __m128i* key, __m128i& products,
                      __m128i& sums) {
  const __m128i words = pixel_groups::load4(pixels);
  const __m128i keyed = _mm_xor_si128(words, _mm_load_si128(key));
  // Each word's low pixel times its high one.
  const __m128i high = _mm_shuffle_epi32(keyed, _MM_SHUFFLE(3, 3, 1, 1));
  products = _mm_add_epi64(products, _mm_mul_epu32(keyed, high));
  sums = _mm_add_epi64(sums, words);
}

uint64_t block_hash(const uint32_t* pixels) {
  __m128i products = _mm_setzero_si128();
  __m128i sums = _mm_setzero_si128();
  const auto* keys = reinterpret_cast<const __m128i*>(kBlockKeys.data());
  // Eight words a turn: with two, the loop's own counting cost as much.
  for (int32_t i = 0; i < kBlockWords / 2; i += 4) {
    add_words(pixels + 4 * i, keys + i, products, sums);
    add_words(pixels + 4 * i + 4, keys + i + 1, products, sums);
    add_words(pixels + 4 * i + 8, keys + i + 2, products, sums);
    add_words(pixels + 4 * i + 12, keys + i + 3, products, sums);
  }
  BlockLanes lanes;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.products), products);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.sums), sums);
  return fold(lanes);
}
#else
uint64_t block_hash(const uint32_t* pixels) {
  BlockLanes lanes;
  for (int32_t i = 0; i < kBlockWords; ++i) {
    uint64_t word;
    std::memcpy(&word, pixels + 2 * i, sizeof word);
    const uint64_t keyed = word ^ kBlockKeys[static_cast<size_t>(i)];
    lanes.products[i % 2] += (keyed & 0xFFFFFFFFu) * (keyed >> 32);
    lanes.sums[i % 2] += word;
  }
  return fold(lanes);
}
#endif

// A block cut short by the window's right edge, as if the rest were 0.
uint64_t short_block_hash(const uint32_t* pixels, int32_t count) {
  uint32_t block[ChangedBlocks::kBlockPixels] = {};
  std::memcpy(block, pixels, static_cast<size_t>(count) * sizeof *pixels);
  return block_hash(block);
}

}  // namespace

void ChangedBlocks::resize(int32_t width, int32_t height) {
  width_ = width;
  blocks_ = (width + kBlockPixels - 1) / kBlockPixels;
  hashes_.assign(static_cast<size_t>(blocks_) * static_cast<size_t>(std::max(height, 0)), 0);
}

void ChangedBlocks::forget() { std::fill(hashes_.begin(), hashes_.end(), 0); }

const std::vector<MaskRect>& ChangedBlocks::update(const uint32_t* pixels, const ui::Area& area) {
  changed_.clear();
  const int32_t first_block = area.x1 / kBlockPixels;
  const int32_t last_block = area.x2 / kBlockPixels;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * width_;
    uint64_t* kept = hashes_.data() + static_cast<size_t>(y) * blocks_;
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t b = first_block; b <= last_block; ++b) {
      const int32_t x = b * kBlockPixels;
      const uint64_t hash = x + kBlockPixels <= width_ ? block_hash(row + x)
                                                        : short_block_hash(row + x, width_ - x);
      if (hash == kept[b]) continue;
      kept[b] = hash;
      if (first < 0) first = b;
      last = b;
    }
    if (first < 0) continue;
    const int32_t left = std::max(first * kBlockPixels, area.x1);
    const int32_t right = std::min((last + 1) * kBlockPixels, area.x2 + 1);
    if (!changed_.empty() && changed_.back().bottom == y) {
      MaskRect& run = changed_.back();
      run.left = std::min(run.left, left);
      run.right = std::max(run.right, right);
      run.bottom = y + 1;
    } else {
      changed_.push_back({left, y, right, y + 1});
    }
  }
  return changed_;
}

void AlphaMask::resize(int32_t width, int32_t height) {
  width_ = width;
  rows_.assign(static_cast<size_t>(height), {});
}

bool AlphaMask::update(const uint32_t* pixels, int32_t y1, int32_t y2) {
  return update(pixels, ui::Area{0, y1, width_ - 1, y2});
}

bool AlphaMask::update(const uint32_t* pixels, const ui::Area& area) {
  bool changed = false;
  std::vector<Run>& runs = scratch_;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    std::vector<Run>& kept = rows_[static_cast<size_t>(y)];
    // A run that touches the area may grow, shrink, split or join across
    // its edge, so it is read again whole; runs clear of it stay.
    int32_t from = area.x1;
    int32_t to = area.x2 + 1;
    runs.clear();
    size_t k = 0;
    for (; k < kept.size() && kept[k].right < from; ++k) runs.push_back(kept[k]);
    if (k < kept.size() && kept[k].left < from) from = kept[k].left;
    size_t after = k;
    while (after < kept.size() && kept[after].left <= to) ++after;
    if (after > k && kept[after - 1].right > to) to = kept[after - 1].right;
    read_runs(pixels + static_cast<size_t>(y) * width_, from, to, runs);
    runs.insert(runs.end(), kept.begin() + static_cast<std::ptrdiff_t>(after), kept.end());
    if (kept != runs) {
      kept.swap(runs);  // the old row's room serves the next one
      changed = true;
    }
  }
  return changed;
}

void AlphaMask::read_runs(const uint32_t* row, int32_t from, int32_t to,
                          std::vector<Run>& runs) const {
  const pixel_groups::AlphaTest test(min_alpha_);
  bool in = false;
  int32_t left = 0;
  for (int32_t x = from; x < to; x += pixel_groups::kGroupPixels) {
    const int32_t count = std::min(pixel_groups::kGroupPixels, to - x);
    const uint32_t bits = pixel_groups::reaching_bits(row + x, count, test);
    // A bit for each pixel that differs from the one before it.
    uint32_t edges = (bits ^ ((bits << 1) | uint32_t{in})) & ((1u << count) - 1);
    for (; edges != 0; edges &= edges - 1) {
      const int32_t at = x + std::countr_zero(edges);
      if (in) {
        runs.push_back({left, at});
      } else {
        left = at;
      }
      in = !in;
    }
  }
  if (in) runs.push_back({left, to});
}

std::vector<MaskRect> AlphaMask::rects() const {
  std::vector<MaskRect> rects;
  size_t height = rows_.size();
  size_t y = 0;
  while (y < height) {
    size_t end = y + 1;
    while (end < height && rows_[end] == rows_[y]) ++end;
    for (const Run& run : rows_[y]) {
      rects.push_back({run.left, static_cast<int32_t>(y), run.right, static_cast<int32_t>(end)});
    }
    y = end;
  }
  return rects;
}

}  // namespace tavik
