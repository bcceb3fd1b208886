/*
 * Enlarges a clipped rectangle of a colour plane, and of an alpha plane when both sides have one,
 * by a whole factor. Both entry points clip first, return with the destination untouched when no
 * pixel is left, then run one template per plane. Destination offsets count from source pixel (0,
 * 0), so the destination pointer is the canvas origin, not the rectangle's corner.
 */
#include "character/drawing/sprite_blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace vormelind {
namespace {

struct Span {
  int x0, y0, x1, y1;  // half-open
};

// A rectangle outside the picture yields x0 >= x1 or y0 >= y1, which callers must test before
// using the span.
Span clip(const SpritePlanes& src, const DirtyRect& rect) {
  return {std::max<int>(rect.x, 0), std::max<int>(rect.y, 0),
          std::min<int>(rect.x + rect.width, src.width),
          std::min<int>(rect.y + rect.height, src.height)};
}

// Fills the first destination row of each source row pixel by pixel, then
// copies it to the other scale - 1 rows. Scale is an int or a compile-time
// constant.
template <typename T, typename Scale>
void scale_rows(const T* src, int src_width, const Span& s, Scale scale, T* dst, int dst_stride) {
  const std::size_t row_pixels = static_cast<std::size_t>(s.x1 - s.x0) * scale;
  for (int y = s.y0; y < s.y1; ++y) {
    // With scale 3 and dst_stride 192, source pixel (2, 1) starts at 1 * 3 * 192 + 2 * 3 = 582.
    T* first = dst + static_cast<std::size_t>(y) * scale * dst_stride +
               static_cast<std::size_t>(s.x0) * scale;
    const T* in = src + static_cast<std::size_t>(y) * src_width;
    T* w = first;
    for (int x = s.x0; x < s.x1; ++x) {
      for (int k = 0; k < scale; ++k) *w++ = in[x];
    }
    for (int k = 1; k < scale; ++k) {
      // dst_stride must be at least row_pixels, since memcpy does not allow overlapping rows.
      std::memcpy(first + static_cast<std::size_t>(k) * dst_stride, first, row_pixels * sizeof(T));
    }
  }
}

// The desktop's usual scale gets a copy loop of known length.
constexpr int kUsualScale = 3;

// A plain call with an int scale picks this overload. The constant matches the general template
// better, so that call does not come back here; the int branch names both template arguments, as
// otherwise it would call itself.
template <typename T>
void scale_rows(const T* src, int src_width, const Span& s, int scale, T* dst, int dst_stride) {
  if (scale == kUsualScale) {
    scale_rows(src, src_width, s, std::integral_constant<int, kUsualScale>{}, dst, dst_stride);
  } else {
    scale_rows<T, int>(src, src_width, s, scale, dst, dst_stride);
  }
}

}  // namespace

void blit_scaled_alpha(const SpritePlanes& src, const DirtyRect& rect, int scale,
                       uint16_t* dst_colour, uint8_t* dst_alpha, int dst_stride) {
  const Span s = clip(src, rect);
  if (scale < 1 || s.x0 >= s.x1 || s.y0 >= s.y1 || src.colour == nullptr) return;
  scale_rows(src.colour, src.width, s, scale, dst_colour, dst_stride);
  if (src.alpha != nullptr && dst_alpha != nullptr) {
    scale_rows(src.alpha, src.width, s, scale, dst_alpha, dst_stride);
  }
}

void blit_scaled(const SpritePlanes& src, const DirtyRect& rect, int scale, uint16_t* dst,
                 int dst_stride) {
  const Span s = clip(src, rect);
  if (scale < 1 || s.x0 >= s.x1 || s.y0 >= s.y1 || src.colour == nullptr) return;
  scale_rows(src.colour, src.width, s, scale, dst, dst_stride);
}

}  // namespace vormelind
