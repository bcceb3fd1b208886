/*
 * Makes square icon pixels from the character's artwork. resting_frame decodes one frame to
 * palette indices, crops it and turns it into 32-bit colours; a caller hands that picture to
 * icon_pixels, which takes what drawn_icon gives for the size and falls back on scaled_art when
 * that is empty. No state is kept between calls.
 */
#include "desktop/tray/app_icon_art.h"

#include <algorithm>
#include <cstddef>

#include "character/character_registry.h"
#include "character/drawing/sprite_codec.h"
#include "desktop/tray/tray_pictures.h"

namespace tavik {
namespace {

using vormelind::CharacterDef;

constexpr uint16_t kRestingFrame = 0;

uint32_t argb_from_rgb565(uint16_t colour) {
  uint32_t r = (colour >> 11) & 0x1f, g = (colour >> 5) & 0x3f, b = colour & 0x1f;
  // Widens each field so that its largest value becomes 255: a red of 31 gives 255, and 16 gives
  // 4080 / 31 = 131.
  return 0xff000000u | ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
}

// Up: whole blocks per art pixel, so the pixel art stays crisp. Down: each
// icon pixel averages the art it covers, colour weighted by alpha.
std::vector<uint32_t> scaled_art(const ArgbPicture& art, int32_t size) {
  std::vector<uint32_t> icon(size_t(size) * size, 0);
  int32_t longest = std::max(art.width, art.height);
  // Art 20 pixels on its longer side gets 48 / 20 = 2 in a 48 pixel icon, so it fills 40 and
  // leaves 4 on each side; in a 16 pixel icon it gets 0.8. The longer side must be above zero, as
  // it is the divisor.
  double scale = size >= longest ? double(size / longest) : double(size) / longest;
  double off_x = (size - art.width * scale) / 2, off_y = (size - art.height * scale) / 2;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      double x0 = (x - off_x) / scale, x1 = (x + 1 - off_x) / scale;
      double y0 = (y - off_y) / scale, y1 = (y + 1 - off_y) / scale;
      double a = 0, r = 0, g = 0, b = 0, area = (x1 - x0) * (y1 - y0);
      // The + 1 takes in an art row that is covered only in part; a row taken in needlessly gets
      // the weight 0 below.
      for (int32_t sy = std::max(0, int32_t(y0)); sy < std::min(art.height, int32_t(y1 + 1)); ++sy) {
        for (int32_t sx = std::max(0, int32_t(x0)); sx < std::min(art.width, int32_t(x1 + 1));
             ++sx) {
          double w = std::max(0.0, std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)) *
                     std::max(0.0, std::min<double>(sy + 1, y1) - std::max<double>(sy, y0));
          uint32_t p = art.pixels[size_t(sy) * art.width + sx];
          double alpha = (p >> 24) / 255.0 * w;
          a += alpha;
          r += alpha * ((p >> 16) & 0xff), g += alpha * ((p >> 8) & 0xff), b += alpha * (p & 0xff);
        }
      }
      if (a <= 0) continue;
      auto channel = [](double v) { return uint32_t(std::clamp(v + 0.5, 0.0, 255.0)); };
      // Alpha is spread over the whole area but colour only over what was covered: an icon pixel
      // half filled with opaque red gets alpha 128 and red 255, so edges fade without darkening.
      icon[size_t(y) * size + x] = (channel(255 * a / area) << 24) | (channel(r / a) << 16) |
                                   (channel(g / a) << 8) | channel(b / a);
    }
  }
  return icon;
}

}  // namespace

bool resting_frame(ArgbPicture& out) {
  const CharacterDef& def = vormelind::character_or_default(nullptr);
  std::vector<uint8_t> indices(size_t{def.width} * def.height);
  if (!vormelind::decode_frame(def, kRestingFrame, indices.data())) return false;
  // The box starts inside out, so right is still -1 if no index differs from 0.
  int32_t left = def.width, top = def.height, right = -1, bottom = -1;
  for (int32_t y = 0; y < def.height; ++y) {
    for (int32_t x = 0; x < def.width; ++x) {
      if (indices[size_t(y) * def.width + x] == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return false;
  out.width = right - left + 1;
  out.height = bottom - top + 1;
  out.pixels.assign(size_t(out.width) * out.height, 0);
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      uint8_t index = indices[size_t(y + top) * def.width + x + left];
      // An index beyond the palette stays transparent, although it has counted towards the box.
      if (index == 0 || index >= def.palette.size()) continue;
      out.pixels[size_t(y) * out.width + x] = argb_from_rgb565(def.palette[index]);
    }
  }
  return true;
}

std::vector<uint32_t> icon_pixels(const ArgbPicture& art, int32_t size) {
  std::vector<uint32_t> drawn = drawn_icon(size);
  return drawn.empty() ? scaled_art(art, size) : drawn;
}

}  // namespace tavik
