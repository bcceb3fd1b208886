// Stand-in art of the right sizes and counts: one plain ghost frame for every
// frame id, flat part images and a plain cloud. The generated art replaces
// this file in the build.
#include <array>
#include <cstddef>
#include <cstdint>

#include "character/ghost_art.h"

namespace vormelind::ghost {
namespace {

constexpr int kW = 64;
constexpr int kH = 96;

constexpr bool in_rect(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

// A plain ghost: dome from row 30, body x 14..49, hem down to row 80, two eyes.
constexpr uint8_t frame_pixel(int i) {
  // Pixels are numbered row by row, so index 64 is the first pixel of row 1.
  const int x = i % kW;
  const int y = i / kW;
  for (int e = 0; e < 2; ++e) {
    const int left = 22 + 12 * e;
    // The order of the three tests matters because the rectangles are nested: the single bright
    // pixel lies in the pupil and the pupil in the white. Testing the white first would hide both.
    if (in_rect(x, y, left + 2, 46, left + 2, 46)) return 3;
    if (in_rect(x, y, left + 2, 46, left + 5, 50)) return 4;
    if (in_rect(x, y, left, 45, left + 7, 52)) return 2;
  }
  if (y < 30 || y > 80 || x < 14 || x > 49) return 0;
  // The middle lies between columns 31 and 32, so both count as 0 and the edges 14 and 49 both as
  // 17. That keeps the figure symmetrical.
  const int from_centre = x < 32 ? 31 - x : x - 32;
  // Rounds the top. Row 30 allows a distance of 6, columns 25 to 38, and each row below allows
  // more until row 38 allows 18 and reaches the full width.
  if (y < 42 && from_centre > (y - 30) * 3 / 2 + 6) return 0;
  // Cuts notches into the hem at columns 21, 31 and 41 in rows 78 to 80.
  if (y >= 76 && (x % 10) == 1 && y > 77) return 0;
  return y >= 68 ? 11 : 6;
}

constexpr int kCloudW = 64;
constexpr int kCloudH = 46;

// An ellipse with a dark rim around the key-coloured inside (index 3).
constexpr uint8_t cloud_pixel(int i) {
  const int x = i % kCloudW;
  const int y = i / kCloudW;
  // Doubled coordinates keep the centre a whole number although it falls between two pixels. dx
  // runs from -63 to 63 in odd steps.
  const int dx = 2 * x - (kCloudW - 1);
  const int dy = 2 * y - (kCloudH - 1);
  // The ellipse equation multiplied out, so that no division rounds the edge. The limit is
  // 8,667,136, and ten times that in the rim test still fits a 32-bit int.
  const int outer = dx * dx * kCloudH * kCloudH + dy * dy * kCloudW * kCloudW;
  const int limit = kCloudW * kCloudW * kCloudH * kCloudH;
  if (outer > limit) return 0;
  if (outer * 10 > limit * 8) return 1;
  return 3;
}

constexpr uint8_t puff_pixel(int) { return 5; }

// A scene: a sky band on top, a mini ghost block in the middle.
constexpr uint8_t scene_pixel(int i) {
  const int x = i % 48;
  const int y = i / 48;
  if (y < 12) return 8;
  if (in_rect(x, y, 18, 14, 29, 28)) return 20;
  return 0;
}

// Run-length coding: repeat packets for runs of two or more, literals otherwise.
template <typename Pixel>
constexpr std::size_t rle(Pixel pixel, int count, uint8_t* out) {
  // Counts the bytes even when out is null, so the same code first measures a stream and then
  // writes it.
  std::size_t n = 0;
  int i = 0;
  while (i < count) {
    int run = 1;
    while (i + run < count && run < 128 && pixel(i + run) == pixel(i)) ++run;
    // A repeat packet is a byte from 1 to 127, the run less one, and the pixel. Runs stop at 128
    // for that reason, and a longer one goes on in the next packet.
    if (run >= 2) {
      if (out) {
        out[n] = static_cast<uint8_t>(run - 1);
        out[n + 1] = pixel(i);
      }
      n += 2;
      i += run;
      continue;
    }
    int lit = 1;
    while (i + lit < count && lit < 128) {
      // Ends the literal just before two equal pixels so that a repeat packet can take them. The
      // pixels A A A B C C become 2 A, 128 B, 1 C.
      if (i + lit + 1 < count && pixel(i + lit) == pixel(i + lit + 1)) break;
      ++lit;
    }
    if (out) {
      // Literal lengths 1 to 128 become 128 to 255, which keeps them apart from the repeat bytes.
      out[n] = static_cast<uint8_t>(127 + lit);
      for (int k = 0; k < lit; ++k) out[n + 1 + k] = pixel(i + k);
    }
    n += 1 + lit;
    i += lit;
  }
  return n;
}

// N must be the count that rle() returned for the same pixels. With a smaller N the write would
// leave the array, which a constant expression rejects at compile time.
template <std::size_t N, typename Pixel>
constexpr std::array<uint8_t, N> rle_array(Pixel pixel, int count) {
  std::array<uint8_t, N> out{};
  rle(pixel, count, out.data());
  return out;
}

constexpr auto frame_fn = [](int i) { return frame_pixel(i); };
constexpr auto cloud_fn = [](int i) { return cloud_pixel(i); };
constexpr auto puff_fn = [](int i) { return puff_pixel(i); };
constexpr auto scene_fn = [](int i) { return scene_pixel(i); };

// An array size has to be known before the array exists, hence the measuring pass ahead of each
// filling pass.
constexpr std::size_t kFrameBytes = rle(frame_fn, kW * kH, nullptr);
constexpr auto kFrame = rle_array<kFrameBytes>(frame_fn, kW * kH);
constexpr std::size_t kCloudBytes = rle(cloud_fn, kCloudW * kCloudH, nullptr);
constexpr auto kCloud = rle_array<kCloudBytes>(cloud_fn, kCloudW * kCloudH);
constexpr std::size_t kPuffBytes = rle(puff_fn, 9 * 8, nullptr);
constexpr auto kPuff = rle_array<kPuffBytes>(puff_fn, 9 * 8);
constexpr std::size_t kSceneBytes = rle(scene_fn, 48 * 34, nullptr);
constexpr auto kScene = rle_array<kSceneBytes>(scene_fn, 48 * 34);

// One flat raw buffer large enough for every part image.
constexpr std::array<uint8_t, 48 * 53> kPartPixels = [] {
  std::array<uint8_t, 48 * 53> a{};
  for (auto& p : a) p = 12;
  return a;
}();

template <std::size_t N>
constexpr std::array<uint16_t, N> grey_ramp() {
  std::array<uint16_t, N> a{};
  for (std::size_t i = 1; i < N; ++i) {
    // Entry 0 stays 0 and the greys darken from entry 1 on. For N = 16 and i = 1 the grey is 255 -
    // 12 = 243, which packs into five, six and five bits as 0xF79E.
    const uint16_t g = static_cast<uint16_t>(255 - (i * 200) / N);
    a[i] = static_cast<uint16_t>(((g >> 3) << 11) | ((g >> 2) << 5) | (g >> 3));
  }
  return a;
}

}  // namespace

const std::array<uint16_t, kFramePaletteSize> kFramePalette = grey_ramp<kFramePaletteSize>();

const std::array<const uint8_t*, kFrameCount> kFrameData = [] {
  std::array<const uint8_t*, kFrameCount> a{};
  // All frame ids point to the same stream, which lives as long as the program.
  for (auto& p : a) p = kFrame.data();
  return a;
}();

const std::array<uint16_t, kFrameCount> kFrameDataSize = [] {
  std::array<uint16_t, kFrameCount> a{};
  // The narrowing loses nothing: the 6144 pixels cost at worst about four bytes for every three.
  for (auto& n : a) n = static_cast<uint16_t>(kFrameBytes);
  return a;
}();

const std::array<uint16_t, kClipSlotCount> kClipFrames = [] {
  std::array<uint16_t, kClipSlotCount> a{};
  // The remainder keeps each slot on a valid frame id when there are more slots than frames.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint16_t>(i % kFrameCount);
  return a;
}();

const std::array<FrameCue, kClipSlotCount> kClipCues = [] {
  std::array<FrameCue, kClipSlotCount> a{};
  // Only the sound is set; the other cue fields keep their defaults. clip_offset() plus the frame
  // gives the slot in the flat table.
  for (const CueSound& s : kCueSounds) a[clip_offset(s.clip) + s.frame].sound = s.sound;
  return a;
}();

const std::array<std::array<AnchorPoint, kFrameCount>, kAnchorCount> kAnchorFrames{};

const std::array<uint16_t, kPartPaletteSize> kPartPalette = grey_ramp<kPartPaletteSize>();

const std::array<SpritePicture, kPartImageCount> kPartImages = [] {
  std::array<SpritePicture, kPartImageCount> a{};
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The images are raw, one byte per pixel, and share one buffer of 48 * 53 = 2544 bytes. A
    // listed size with a larger area would let a reader run past its end.
    const BytePair size = kPartImageSizes[i];
    a[i] = {size.first, size.second, kPartPixels.data(),
            static_cast<uint32_t>(size.first * size.second)};
  }
  return a;
}();

const std::array<uint16_t, kDreamPaletteSize> kDreamPalette = grey_ramp<kDreamPaletteSize>();

// The puffs share one 9 x 8 stream; the smaller ones stop early within it.
const std::array<SpritePicture, kDreamPictureCount> kDreamPictures = [] {
  std::array<SpritePicture, kDreamPictureCount> a{};
  a[0] = {kCloudW, kCloudH, kCloud.data(), static_cast<uint32_t>(kCloudBytes)};
  // Picture 0 is the cloud, so the puffs take entries 1 to 3 of the size table and the scenes
  // everything from 4 on.
  for (std::size_t i = 1; i < 4; ++i) {
    const BytePair size = kCloudAndPuffSizes[i];
    a[i] = {size.first, size.second, kPuff.data(), static_cast<uint32_t>(kPuffBytes)};
  }
  for (std::size_t i = 4; i < a.size(); ++i) {
    a[i] = {48, 34, kScene.data(), static_cast<uint32_t>(kSceneBytes)};
  }
  return a;
}();

}  // namespace vormelind::ghost
