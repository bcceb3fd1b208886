#pragma once

#include <cstddef>
#include <cstdint>

#include "character/character_def.h"

// Palette-index pictures and the RGB565 colour arithmetic shared by the
// renderer and the dream overlay.
namespace vormelind {

// 0xRRGGBB -> RGB565 by keeping the top bits of each channel.
uint16_t rgb565_from_rgb888(uint32_t rgb);

// Per channel a + t * (b - a) / n, truncating toward zero. n <= 0 gives a.
uint16_t rgb565_lerp(uint16_t a, uint16_t b, int t, int n);

// a for t < 1, b for t >= n, else rgb565_lerp.
uint16_t rgb565_mix(uint16_t a, uint16_t b, int t, int n);

// Per channel (alpha * fresh + (256 - alpha) * old) >> 8.
uint16_t rgb565_blend(uint16_t fresh, uint16_t old, int alpha);

// The outline test: 3 R8 + 6 G8 + B8 > 1509.
bool is_bright(uint16_t colour);

// Decodes a run-length stream of `stream_size` bytes into exactly
// `pixel_count` indices. Stops at pixel_count even inside a packet; a stream
// that ends early leaves the remaining pixels 0. Returns how many pixels came
// from the stream.
std::size_t decode_rle_indices(const uint8_t* stream, std::size_t stream_size,
                               std::size_t pixel_count, uint8_t* out);

// Two pixels per byte, the first in the high nibble; bytes beyond
// `data_size` read as 0.
void decode_raw4_indices(const uint8_t* data, std::size_t data_size, std::size_t pixel_count,
                         uint8_t* out);

// One byte per pixel; bytes beyond `data_size` read as 0.
void decode_raw8_indices(const uint8_t* data, std::size_t data_size, std::size_t pixel_count,
                         uint8_t* out);

// Frame `frame` of the definition into width x height indices, coded as
// frames_rle / frame_bits say. False (out untouched) for an id out of range.
bool decode_frame(const CharacterDef& def, uint16_t frame, uint8_t* out);

// A part image (raw at the definition's layer_bits) into width x height indices.
void decode_part_image(const CharacterDef& def, const SpritePicture& picture, uint8_t* out);

// A dream picture (run-length) into width x height indices.
void decode_dream_picture(const SpritePicture& picture, uint8_t* out);

}  // namespace vormelind
