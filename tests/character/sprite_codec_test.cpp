/*
 * Compressed and raw sprite data is decoded into palette indices, RGB565 colours are converted and
 * blended, and small pictures are drawn enlarged. The decoding tests concentrate on the ends of
 * both buffers: output stops at the requested pixel count, and input that runs out leaves zeros.
 * The colour and blit tests use values small enough to work out by hand.
 */
#include "character/drawing/sprite_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/drawing/sprite_blit.h"

namespace vormelind {
namespace {

// None of the decoded values in these tests equals this byte, so a stray write to a guarded
// position shows up.
constexpr uint8_t kSentinel = 0xEE;

// Decodes `stream` (its heap block is exactly its bytes, so the sanitizer
// catches a read past it) into a buffer one larger than the pixel count; the
// extra byte must stay untouched.
std::vector<uint8_t> decode(const std::vector<uint8_t>& stream, std::size_t pixels,
                            std::size_t* produced = nullptr) {
  std::vector<uint8_t> out(pixels + 1, kSentinel);
  const std::size_t n = decode_rle_indices(stream.data(), stream.size(), pixels, out.data());
  if (produced) *produced = n;
  EXPECT_EQ(out.back(), kSentinel);
  out.pop_back();
  return out;
}

TEST(RunLength, PacketLengths) {
  std::size_t n = 0;
  // A header below 0x80 repeats the next byte header + 1 times, so 0x7F gives 128 pixels, the
  // longest run.
  auto out = decode({0x7F, 5}, 128, &n);
  EXPECT_EQ(n, 128u);
  EXPECT_EQ(out, std::vector<uint8_t>(128, 5));

  // Headers from 0x80 copy header - 127 bytes as they are: 0x80 takes the single 7, then 0x01
  // repeats 9 twice. 0xFF is therefore the longest literal, 128 bytes.
  out = decode({0x80, 7, 0x01, 9}, 3);
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 9, 9}));

  std::vector<uint8_t> literal{0xFF};
  for (int i = 0; i < 128; ++i) literal.push_back(static_cast<uint8_t>(i % 50));
  out = decode(literal, 128, &n);
  EXPECT_EQ(n, 128u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(out[i], i % 50);
}

TEST(RunLength, StopsExactlyAtThePixelCount) {
  // A repeat and a literal that both run past 10 pixels.
  std::size_t n = 0;
  EXPECT_EQ(decode({0x7F, 3, 0x00, 4}, 10, &n), std::vector<uint8_t>(10, 3));
  EXPECT_EQ(n, 10u);
  // Two pixels come from the repeat. The literal announces five bytes, but only two still fit, so
  // 3, 4 and 5 are dropped.
  EXPECT_EQ(decode({0x01, 2, 0x84, 1, 2, 3, 4, 5}, 4), (std::vector<uint8_t>{2, 2, 1, 2}));
}

TEST(RunLength, ShortStreamsFillWithZero) {
  std::size_t n = 0;
  // The returned count covers decoded pixels only: 0x02 yields three sixes, and the two zeros that
  // fill the rest are not counted.
  EXPECT_EQ(decode({0x02, 6}, 5, &n), (std::vector<uint8_t>{6, 6, 6, 0, 0}));
  EXPECT_EQ(n, 3u);
  // A literal cut off inside its data, and a repeat without its index byte.
  EXPECT_EQ(decode({0x85, 1, 2}, 4, &n), (std::vector<uint8_t>{1, 2, 0, 0}));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(decode({0x00, 8, 0x05}, 3, &n), (std::vector<uint8_t>{8, 0, 0}));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(decode({}, 2, &n), (std::vector<uint8_t>{0, 0}));
}

TEST(RawCodings, FourBitOddCountUsesTheLastHighNibble) {
  const uint8_t data[] = {0xAB, 0xC7};
  uint8_t out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  // The high nibble comes first, so 0xAB gives A then B, and 0xC7 gives C. Its low nibble, 7, lies
  // past the third pixel and must not reach out[3].
  decode_raw4_indices(data, sizeof data, 3, out);
  EXPECT_EQ(out[0], 0xA);
  EXPECT_EQ(out[1], 0xB);
  EXPECT_EQ(out[2], 0xC);
  EXPECT_EQ(out[3], kSentinel);

  const uint8_t raw[] = {1, 2};
  uint8_t out8[3];
  // Two bytes for three pixels: the missing one becomes 0, as in the run-length decoder.
  decode_raw8_indices(raw, sizeof raw, 3, out8);
  EXPECT_EQ(out8[0], 1);
  EXPECT_EQ(out8[1], 2);
  EXPECT_EQ(out8[2], 0);
}

TEST(Colours, ConversionsAndBlends) {
  // Each channel drops its low bits: 255 >> 3 = 31, 200 >> 2 = 50 and 90 >> 3 = 11, which pack to
  // 0xFE4B.
  EXPECT_EQ(rgb565_from_rgb888(0xFFC85A), 0xFE4B);
  EXPECT_EQ(rgb565_from_rgb888(0x34397A), 0x31CF);
  EXPECT_EQ(rgb565_from_rgb888(0xFFFFFF), 0xFFFF);

  EXPECT_EQ(rgb565_lerp(0x0000, 0xFFFF, 2, 4), 0x7BEF);
  // Downward steps truncate toward zero: 31 - 31/4 gives 24, not 23.
  EXPECT_EQ(rgb565_lerp(0xFFFF, 0x0000, 1, 4), (24 << 11) | (48 << 5) | 24);
  EXPECT_EQ(rgb565_lerp(0x1234, 0xABCD, 0, 4), 0x1234);
  EXPECT_EQ(rgb565_lerp(0x1234, 0xABCD, 4, 4), 0xABCD);

  EXPECT_EQ(rgb565_mix(0x1234, 0xABCD, 0, 4), 0x1234);
  // A step beyond the total is held at the end colour.
  EXPECT_EQ(rgb565_mix(0x1234, 0xABCD, 6, 4), 0xABCD);
  EXPECT_EQ(rgb565_mix(0x0000, 0xFFFF, 2, 4), 0x7BEF);

  // The weight belongs to the first colour and runs from 0 to 256, so 256 gives it pure. At 128
  // the halves round down: 31 to 15 and 63 to 31.
  EXPECT_EQ(rgb565_blend(0xFFFF, 0x0000, 128), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(rgb565_blend(0xF800, 0x001F, 256), 0xF800);
  EXPECT_EQ(rgb565_blend(0xF800, 0x001F, 0), 0x001F);
}

TEST(Colours, BrightnessTest) {
  struct Case {
    uint32_t rgb;
    bool bright;
  };
  const Case cases[] = {{0xFFFFFF, true},  {0xE9EDFF, true},  {0xA9B3EC, true},
                        {0xA0AAE8, true},  {0x6F78B8, false}, {0x34397A, false},
                        {0x000000, false}, {0x7E849A, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_bright(rgb565_from_rgb888(c.rgb)), c.bright) << std::hex << c.rgb;
  }
}

TEST(Blit, ScalesBlocksAndClipsToTheSource) {
  const uint16_t colour[] = {1, 2, 3, 4};  // 2 x 2
  const uint8_t alpha[] = {10, 20, 30, 40};
  const SpritePlanes src{colour, alpha, 2, 2};
  constexpr int kStride = 8;
  std::vector<uint16_t> dst(kStride * 6, 0);
  std::vector<uint8_t> dst_alpha(kStride * 6, 0);
  // The rectangle is x, y, width, height in source pixels and reaches past the picture. Only
  // column 1 survives the clipping, and its pixels land at source position times scale, x 3..5,
  // with 2 above 4.
  blit_scaled_alpha(src, {1, 0, 5, 9}, 3, dst.data(), dst_alpha.data(), kStride);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const bool inside = x >= 3 && x < 6;
      EXPECT_EQ(dst[y * kStride + x], inside ? (y < 3 ? 2 : 4) : 0) << x << "," << y;
      EXPECT_EQ(dst_alpha[y * kStride + x], inside ? (y < 3 ? 20 : 40) : 0) << x << "," << y;
    }
  }
  std::vector<uint16_t> plain(kStride * 6, 0);
  // A height of zero draws nothing. The next call draws only source pixel (0, 1), which at scale 2
  // fills x 0..1 and y 2..3.
  blit_scaled(src, {0, 0, 2, 0}, 3, plain.data(), kStride);
  EXPECT_EQ(plain, std::vector<uint16_t>(kStride * 6, 0));
  blit_scaled(src, {0, 1, 1, 1}, 2, plain.data(), kStride);
  EXPECT_EQ(plain[2 * kStride + 0], 3);
  EXPECT_EQ(plain[3 * kStride + 1], 3);
  EXPECT_EQ(plain[3 * kStride + 2], 0);
}

}  // namespace
}  // namespace vormelind
