/*
 * Unpacks stored pictures into one palette index per byte and does arithmetic on the separate
 * channels of RGB565 colours. The picture functions choose a decoder from the definition's
 * settings, except dream pictures, which are run-length coded in every case. Each decoder fills
 * exactly the requested number of pixels, padding with index 0, so the output buffer must hold
 * width * height bytes. Nothing is kept between calls.
 */
#include "character/drawing/sprite_codec.h"

#include <algorithm>
#include <cstring>

namespace vormelind {
namespace {

// With this bit set, control - 127 literal bytes follow; without it, one index byte is repeated
// control + 1 times. So 0x82 announces three literals and 0x02 a run of three.
constexpr uint8_t kLiteralFlag = 0x80;

struct Channels {
  int r, g, b;
};

Channels split(uint16_t c) { return {c >> 11, (c >> 5) & 0x3F, c & 0x1F}; }

uint16_t join(int r, int g, int b) {
  return static_cast<uint16_t>((r & 0x1F) << 11 | (g & 0x3F) << 5 | (b & 0x1F));
}

// Worst case of a run-length stream: one literal header per 128 pixels.
std::size_t rle_bound(std::size_t pixels) { return pixels + (pixels + 127) / 128; }

}  // namespace

uint16_t rgb565_from_rgb888(uint32_t rgb) {
  return static_cast<uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 |
                               ((rgb >> 3) & 0x1F));
}

// t should lie in 0..n: join masks each channel, so a result outside its range would wrap instead
// of stopping at the limit. Red 31 towards 0 at t = 1, n = 4 gives 31 - 7 = 24.
uint16_t rgb565_lerp(uint16_t a, uint16_t b, int t, int n) {
  if (n <= 0) return a;
  const Channels x = split(a);
  const Channels y = split(b);
  return join(x.r + t * (y.r - x.r) / n, x.g + t * (y.g - x.g) / n, x.b + t * (y.b - x.b) / n);
}

// t < 1 is tested first, so with n = 0 a t of 1 gives b, where rgb565_lerp would give a.
uint16_t rgb565_mix(uint16_t a, uint16_t b, int t, int n) {
  if (t < 1) return a;
  if (t >= n) return b;
  return rgb565_lerp(a, b, t, n);
}

// The full weight is 256, not 255: with alpha 255 a channel of 31 over 0 becomes 7905 >> 8 = 30.
uint16_t rgb565_blend(uint16_t fresh, uint16_t old, int alpha) {
  const Channels f = split(fresh);
  const Channels o = split(old);
  const auto mix = [alpha](int a, int b) { return (alpha * a + (256 - alpha) * b) >> 8; };
  return join(mix(f.r, o.r), mix(f.g, o.g), mix(f.b, o.b));
}

// Widening to 0..255 puts 5-bit and 6-bit channels on one footing. Pure green scores 6 * 255 =
// 1530 and passes; red and blue together score 1020 and do not.
bool is_bright(uint16_t colour) {
  const Channels c = split(colour);
  const int r8 = c.r * 255 / 31;
  const int g8 = c.g * 255 / 63;
  const int b8 = c.b * 255 / 31;
  return 3 * r8 + 6 * g8 + b8 > 1509;
}

std::size_t decode_rle_indices(const uint8_t* stream, std::size_t stream_size,
                               std::size_t pixel_count, uint8_t* out) {
  std::size_t produced = 0;
  std::size_t pos = 0;
  while (produced < pixel_count && pos < stream_size) {
    const uint8_t control = stream[pos++];
    if (control & kLiteralFlag) {
      std::size_t n = std::min<std::size_t>(control - 127u, pixel_count - produced);
      // The second limit keeps the copy inside the stream. A literal header as the last byte gives
      // n = 0, and the loop then ends.
      n = std::min(n, stream_size - pos);
      std::memcpy(out + produced, stream + pos, n);
      produced += n;
      pos += n;
      continue;
    }
    if (pos >= stream_size) break;
    const uint8_t index = stream[pos++];
    const std::size_t n = std::min<std::size_t>(control + 1u, pixel_count - produced);
    std::memset(out + produced, index, n);
    produced += n;
  }
  if (produced < pixel_count) std::memset(out + produced, 0, pixel_count - produced);
  return produced;
}

void decode_raw4_indices(const uint8_t* data, std::size_t data_size, std::size_t pixel_count,
                         uint8_t* out) {
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::size_t byte = i / 2;
    const uint8_t packed = byte < data_size ? data[byte] : 0;
    out[i] = (i % 2 == 0) ? packed >> 4 : packed & 0x0F;
  }
}

void decode_raw8_indices(const uint8_t* data, std::size_t data_size, std::size_t pixel_count,
                         uint8_t* out) {
  const std::size_t n = std::min(data_size, pixel_count);
  // The data pointer may be null when the size is 0, as decode_part_image passes it, so memcpy is
  // skipped then.
  if (n > 0) std::memcpy(out, data, n);
  if (n < pixel_count) std::memset(out + n, 0, pixel_count - n);
}

bool decode_frame(const CharacterDef& def, uint16_t frame, uint8_t* out) {
  if (frame >= def.frames.size()) return false;
  const uint8_t* data = def.frames[frame];
  const std::size_t pixels = std::size_t{def.width} * def.height;
  // An id in range with no data is a blank picture and counts as success.
  if (data == nullptr) {
    std::memset(out, 0, pixels);
    return true;
  }
  if (def.frames_rle) {
    const std::size_t size =
        frame < def.frame_sizes.size() ? def.frame_sizes[frame] : rle_bound(pixels);
    decode_rle_indices(data, size, pixels, out);
  } else if (def.frame_bits == 8) {
    // No size is looked up for raw frames, so their data must cover the whole picture.
    decode_raw8_indices(data, pixels, pixels, out);
  } else {
    decode_raw4_indices(data, (pixels + 1) / 2, pixels, out);
  }
  return true;
}

void decode_part_image(const CharacterDef& def, const SpritePicture& picture, uint8_t* out) {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  if (def.layer_bits == 8) {
    decode_raw8_indices(picture.data, picture.data ? picture.data_size : 0, pixels, out);
  } else {
    decode_raw4_indices(picture.data, picture.data ? picture.data_size : 0, pixels, out);
  }
}

void decode_dream_picture(const SpritePicture& picture, uint8_t* out) {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  decode_rle_indices(picture.data, picture.data ? picture.data_size : 0, pixels, out);
}

}  // namespace vormelind
