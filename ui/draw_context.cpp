/*
 * Software rendering into a buffer of 0xAARRGGBB words with straight alpha. Shapes, glyphs and
 * pictures are cut to the clip first; a pixel's coverage or own alpha is then mixed with the
 * call's opacity and its colour blended over what is there. For a translucent group, push_layer
 * hands out a cleared context with the same coordinates, the caller draws into it, and blend_layer
 * lays the result over this buffer. Coordinates index the buffer directly, so clip and layer areas
 * have to lie inside it.
 */
#include "ui/draw_context.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ui/font.h"
#include "ui/image_descriptor.h"

namespace ui {
namespace {

// Corners are sampled 4 x 4 times per pixel, in eighths of a pixel.
constexpr int32_t kSamples = 4;

int32_t effective_radius(const Area& rect, int32_t radius) {
  // Half the shorter side is the limit, so neighbouring corners can't overlap: a 10 x 6 rectangle
  // asked for radius 8 gets 3.
  const int32_t half = std::min(rect.width(), rect.height()) / 2;
  return std::clamp(radius, 0, half);
}

// Coverage 0..255 of pixel (px, py) by a rounded rectangle.
uint32_t coverage(const Area& rect, int32_t r, int32_t px, int32_t py) {
  if (!rect.contains(Point{px, py})) return 0;
  if (r == 0) return 255;
  // Outside both bands the pixel lies in one of the four r x r corner squares, where sampling is
  // needed.
  const bool in_band_x = px >= rect.x1 + r && px <= rect.x2 - r;
  const bool in_band_y = py >= rect.y1 + r && py <= rect.y2 - r;
  if (in_band_x || in_band_y) return 255;
  // The corner circle's centre and radius in eighths of a pixel.
  const int64_t cx = px < rect.x1 + r ? int64_t{rect.x1 + r} * 8 : int64_t{rect.x2 + 1 - r} * 8;
  const int64_t cy = py < rect.y1 + r ? int64_t{rect.y1 + r} * 8 : int64_t{rect.y2 + 1 - r} * 8;
  const int64_t r8 = int64_t{r} * 8;
  uint32_t inside = 0;
  for (int32_t j = 0; j < kSamples; ++j) {
    // Samples sit at the odd eighths 1, 3, 5 and 7, evenly around the pixel's middle. With the
    // rectangle at (0, 0) and r = 4, pixel (1, 1) has distances of 17 to 23 per axis against a
    // radius of 32; the sample at (23, 23) falls outside (1058 > 1024), the other 15 count and
    // give 239.
    const int64_t sy = int64_t{py} * 8 + j * 2 + 1;
    for (int32_t i = 0; i < kSamples; ++i) {
      const int64_t sx = int64_t{px} * 8 + i * 2 + 1;
      const int64_t dx = sx - cx;
      const int64_t dy = sy - cy;
      if (dx * dx + dy * dy <= r8 * r8) ++inside;
    }
  }
  return inside * 255 / (kSamples * kSamples);
}

// Pictures are taken in chunks of this many pixels: the character's are
// mostly long clear or covering stretches.
constexpr int32_t kChunk = 8;

uint32_t rgb565_at(const uint8_t* colour, int32_t i) {
  uint16_t c565;
  std::memcpy(&c565, colour + i * 2, sizeof c565);
  return color_from_rgb565(c565);
}

// No pixel of the chunk needs the full blend: the destination is clear, as
// a just cleared area is, so every pixel is either kept or replaced.
bool chunk_over_clear(const uint32_t* out) {
  uint32_t alphas = 0;
  for (int32_t i = 0; i < kChunk; ++i) alphas |= out[i];
  return (alphas >> 24) == 0;
}

#if defined(__SSE2__)
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Eight RGB565 pixels as 0xAARRGGBB words, alpha_high holding alpha << 8.
// In 16-bit lanes this takes half the instructions of the compiler's own
// widening to 32 bits; a channel with its top bits repeated below is one
// high multiply ((v << 11) * 0x108 >> 16 is v << 3 | v >> 2).
void widen_chunk(const uint8_t* colour, __m128i alpha_high, __m128i& lo, __m128i& hi) {
  const __m128i c = load(colour);
  const __m128i spread5 = _mm_set1_epi16(0x108);
  const __m128i r = _mm_mulhi_epu16(_mm_and_si128(c, _mm_set1_epi16(-0x800)), spread5);
  // Green is v << 5 here, and times 0x2080 >> 16 makes it v << 2 | v >> 4: 32 becomes 130 and 63
  // becomes 255.
  const __m128i g = _mm_mulhi_epu16(_mm_and_si128(c, _mm_set1_epi16(0x7E0)),
                                    _mm_set1_epi16(0x2080));
  const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(c, 11), spread5);
  const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
  const __m128i ar = _mm_or_si128(alpha_high, r);
  // Interleaving puts gb in the low half of a word and ar in the high half; lo gets pixels 0 to 3,
  // hi pixels 4 to 7.
  lo = _mm_unpacklo_epi16(gb, ar);
  hi = _mm_unpackhi_epi16(gb, ar);
}
#endif

// Stores eight pixels of alpha 255, as argb and color_from_rgb565 give them.
void store_covering_chunk(const uint8_t* colour, uint32_t* out) {
#if defined(__SSE2__)
  __m128i lo, hi;
  widen_chunk(colour, _mm_set1_epi16(-0x100), lo, hi);
  store(out, lo);
  store(out + 4, hi);
#else
  for (int32_t k = 0; k < kChunk; ++k) out[k] = argb(rgb565_at(colour, k), kOpaCover);
#endif
}

// Stores eight pixels with their own alpha; one of alpha 0 keeps what was
// there.
void store_chunk(const uint8_t* colour, const uint8_t* alpha, uint32_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Loads just the chunk's eight alpha bytes; a 16-byte load could run past the end of the plane.
  const __m128i alphas = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha));
  const __m128i alpha_high = _mm_unpacklo_epi8(zero, alphas);
  __m128i lo, hi;
  widen_chunk(colour, alpha_high, lo, hi);
  const __m128i clear = _mm_cmpeq_epi16(alpha_high, zero);
  // A pixel's 16-bit mask is doubled to cover its 32-bit word.
  const __m128i keep_lo = _mm_unpacklo_epi16(clear, clear);
  const __m128i keep_hi = _mm_unpackhi_epi16(clear, clear);
  store(out, _mm_or_si128(_mm_and_si128(keep_lo, load(out)), _mm_andnot_si128(keep_lo, lo)));
  store(out + 4,
        _mm_or_si128(_mm_and_si128(keep_hi, load(out + 4)), _mm_andnot_si128(keep_hi, hi)));
#else
  for (int32_t k = 0; k < kChunk; ++k)
    if (alpha[k] != 0) out[k] = argb(rgb565_at(colour, k), alpha[k]);
#endif
}

// The general path, for the pixels from "from" up to but not including "to". One index serves all
// three pointers, so they must start at the same column.
void blend_run(const uint8_t* colour, const uint8_t* alpha, uint32_t* out, int32_t from,
               int32_t to, Opa opa) {
  for (int32_t i = from; i < to; ++i) {
    if (alpha[i] == 0) continue;
    const Opa a = opa == kOpaCover ? alpha[i] : opa_mix(alpha[i], opa);
    blend_pixel(out[i], rgb565_at(colour, i), a);
  }
}

// Picks for each chunk the cheapest way that gives the same pixels as blend_over. For n = 21 the
// loop handles 0 to 15 and the last line blends 16 to 20.
void rgb565a8_row(const uint8_t* colour, const uint8_t* alpha, uint32_t* out, int32_t n,
                  Opa opa) {
  const bool whole = opa == kOpaCover;
  int32_t i = 0;
  for (; i + kChunk <= n; i += kChunk) {
    uint64_t eight;
    std::memcpy(&eight, alpha + i, sizeof eight);
    if (eight == 0) continue;
    if (whole && eight == ~uint64_t{0}) {
      store_covering_chunk(colour + i * 2, out + i);
    } else if (whole && chunk_over_clear(out + i)) {
      // Over a clear destination blend_over gives back the source: da = 0 makes dw 0 and ow = sa *
      // 255, so alpha and channels come out unchanged.
      store_chunk(colour + i * 2, alpha + i, out + i);
    } else {
      blend_run(colour, alpha, out, i, i + kChunk, opa);
    }
  }
  blend_run(colour, alpha, out, i, n, opa);
}

}  // namespace

// alpha and the destination's alpha must not both be 0, since ow is a divisor below. Alpha 128
// over a destination alpha of 128 gives dw = 16256, ow = 48896 and an output alpha of 192; a
// channel of 255 over 0 becomes 170.
uint32_t blend_over(uint32_t dst, Color color, Opa alpha) {
  // Straight alpha "over": the destination's share is da * (255 - alpha).
  const uint32_t da = dst >> 24;
  const uint32_t sa = alpha;
  const uint32_t dw = da * (255 - sa);  // 0..65025
  const uint32_t ow = sa * 255 + dw;    // output alpha * 255
  const uint32_t oa = (ow + 127) / 255;
  auto channel = [&](int shift) {
    const uint32_t s = (color >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    // Dividing by ow turns the weighted sum back into straight alpha, and ow / 2 rounds it. Each
    // product stays below 2^24, so 32 bits suffice.
    return ((s * sa * 255 + d * dw + ow / 2) / ow) << shift;
  };
  return (oa << 24) | channel(16) | channel(8) | channel(0);
}

uint32_t* LayerPool::buffer(int32_t depth, int32_t width, int32_t height) {
  if (depth < 0 || depth >= kMaxDepth) return nullptr;
  std::vector<uint32_t>& b = buffers_[depth];
  const size_t size = static_cast<size_t>(width) * height;
  // The buffer grows but doesn't shrink, and old pixels stay in it, so the caller has to clear
  // what it uses. Growing can move the storage and leave earlier pointers for this depth stale.
  if (b.size() < size) b.resize(size);
  return b.data();
}

bool DrawContext::push_layer(const Area& area, DrawContext& layer) {
  if (layers_ == nullptr) return false;
  uint32_t* buffer = layers_->buffer(depth_, stride_, rows_);
  if (buffer == nullptr) return false;
  // With depth + 1, a layer pushed from this layer takes the next buffer and not the one being
  // drawn into.
  layer = DrawContext(buffer, stride_, rows_, layers_, depth_ + 1);
  // Outside the area the buffer may keep pixels of earlier use, so drawing and blend_layer must
  // stay within it.
  layer.clear(area);
  return true;
}

void DrawContext::blend_layer(const DrawContext& layer, const Area& area, Opa opa) {
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    // Reads the layer with this context's stride, which is right for a layer that push_layer made.
    const uint32_t* src = layer.pixels_ + static_cast<size_t>(y) * stride_;
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      const uint32_t p = src[x];
      // The opacity is applied once to the finished group, so overlapping objects in it don't show
      // through one another because of it.
      if ((p >> 24) != 0) blend_pixel(at(x, y), p & 0xFFFFFF, opa_mix(p >> 24, opa));
    }
  }
}

void DrawContext::clear(const Area& area) {
  for (int32_t y = area.y1; y <= area.y2; ++y)
    std::memset(&at(area.x1, y), 0, static_cast<size_t>(area.width()) * sizeof(uint32_t));
}

void DrawContext::fill(const Area& rect, int32_t radius, Color color, Opa opa,
                       const Area& clip) {
  const Area area = rect.intersect(clip);
  if (area.empty() || opa == 0) return;
  // Taken from the whole rectangle, not the clipped area, so corners keep their shape when just a
  // part is redrawn.
  const int32_t r = effective_radius(rect, radius);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    // Only pixels in the corner squares are partly covered.
    const bool corner_row = y < rect.y1 + r || y > rect.y2 - r;
    uint32_t* row = &at(0, y);
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      if (!corner_row || (x >= rect.x1 + r && x <= rect.x2 - r)) {
        blend_pixel(row[x], color, opa);
        continue;
      }
      const uint32_t cov = coverage(rect, r, x, y);
      if (cov != 0) blend_pixel(row[x], color, opa_mix(cov, opa));
    }
  }
}

void DrawContext::border(const Area& rect, int32_t radius, int32_t width, Color color, Opa opa,
                         const Area& clip) {
  const Area area = rect.intersect(clip);
  if (area.empty() || opa == 0 || width <= 0) return;
  const int32_t r = effective_radius(rect, radius);
  const Area inner = rect.grow(-width);
  // The inner radius shrinks by the width to keep both arcs round the same centre: radius 8 and
  // width 2 give 6. When the band leaves no inside, inner coverage counts as 0 and the whole shape
  // is painted.
  const int32_t inner_r = inner.empty() ? 0 : effective_radius(inner, std::max(r - width, 0));
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      const uint32_t outer_cov = coverage(rect, r, x, y);
      const uint32_t inner_cov = inner.empty() ? 0 : coverage(inner, inner_r, x, y);
      // The band's coverage is the difference of the two shapes; the test also keeps the unsigned
      // subtraction from wrapping.
      if (outer_cov > inner_cov) blend_pixel(at(x, y), color, opa_mix(outer_cov - inner_cov, opa));
    }
  }
}

void DrawContext::glyph(const Font& font, const Glyph& g, int32_t x, int32_t y, Color color,
                        Opa opa, const Area& clip) {
  const Area box = Area::from_size(x, y, g.width, g.height);
  const Area area = box.intersect(clip);
  if (area.empty() || opa == 0) return;
  for (int32_t py = area.y1; py <= area.y2; ++py) {
    for (int32_t px = area.x1; px <= area.x2; ++px) {
      const uint8_t cov = font.coverage(g, px - x, py - y);
      if (cov != 0) blend_pixel(at(px, py), color, opa_mix(cov, opa));
    }
  }
}

void DrawContext::image(const ImageDescriptor& image, int32_t x, int32_t y, Opa opa,
                        const Area& clip) {
  // valid() vouches for the size of the data; the row offsets below are not checked again.
  if (!image.valid() || opa == 0) return;
  const Area area = Area::from_size(x, y, image.width, image.height).intersect(clip);
  if (area.empty()) return;
  const uint8_t* alpha_plane = image.data + static_cast<size_t>(image.stride) * image.height;
  const int32_t alpha_stride = image.stride / 2;
  // The format is decided once per row, and a pixel's alpha is looked at
  // before its colour: the character's pictures are mostly transparent.
  const bool whole = opa == kOpaCover;
  for (int32_t py = area.y1; py <= area.y2; ++py) {
    const int32_t sy = py - y;
    const uint8_t* row = image.data + static_cast<size_t>(sy) * image.stride;
    uint32_t* out = &at(0, py);
    switch (image.format) {
      case ColorFormat::Argb8888:
        for (int32_t px = area.x1; px <= area.x2; ++px) {
          uint32_t word;
          std::memcpy(&word, row + (px - x) * 4, sizeof word);
          const uint32_t alpha = word >> 24;
          if (alpha != 0) blend_pixel(out[px], word & 0xFFFFFF, whole ? alpha : opa_mix(alpha, opa));
        }
        break;
      case ColorFormat::Rgb565A8: {
        const int32_t sx = area.x1 - x;
        // sx skips the columns cut off on the left: x = -5 with a clip from 0 starts at alpha byte
        // 5 and colour byte 10 of the row.
        const uint8_t* alpha_row = alpha_plane + static_cast<size_t>(sy) * alpha_stride + sx;
        rgb565a8_row(row + sx * 2, alpha_row, out + area.x1, area.width(), opa);
        break;
      }
      case ColorFormat::Rgb565:
        for (int32_t px = area.x1; px <= area.x2; ++px) {
          uint16_t c565;
          std::memcpy(&c565, row + (px - x) * 2, sizeof c565);
          blend_pixel(out[px], color_from_rgb565(c565), opa);
        }
        break;
    }
  }
}

}  // namespace ui
