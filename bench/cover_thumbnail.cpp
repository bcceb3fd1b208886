// How long a cover download takes to become its thumbnail on the transport's
// worker thread: decoding a 1200 x 1200 JPEG (the largest accepted), cropping,
// downscaling and quantising. The "body_capacity" counter shows that the
// raw download is released once the callback has run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "music/cover_image.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kSide = 1200;

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// A busy picture: gradients and rings, so every stage has work to do.
std::string cover_jpeg() {
  std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kSide + x) * 3];
      const int dx = x - kSide / 2;
      const int dy = y - kSide / 2;
      p[0] = uint8_t(x * 255 / kSide);
      p[1] = uint8_t(y * 255 / kSide);
      p[2] = uint8_t(((dx * dx + dy * dy) / 97) % 256);
    }
  }
  std::string jpeg;
  stbi_write_jpg_to_func(append, &jpeg, kSide, kSide, 3, rgb.data(), 90);
  return jpeg;
}

void BM_CoverFromJpeg1200(benchmark::State& state) {
  const std::string jpeg = cover_jpeg();
  size_t capacity = 0;
  for (auto _ : state) {
    vormelind::HaHttpResult result{200, jpeg, ""};
    vormelind::on_cover_fetched(result);
    if (!vormelind::is_cover_blob(result.body)) state.SkipWithError("no cover blob");
    capacity = result.body.capacity();
    benchmark::DoNotOptimize(result.body.data());
  }
  state.counters["jpeg_bytes"] = double(jpeg.size());
  state.counters["body_capacity"] = double(capacity);
}
BENCHMARK(BM_CoverFromJpeg1200)->Unit(benchmark::kMillisecond);

void BM_CoverThumbnailOnly1200(benchmark::State& state) {
  std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 % 251);
  vormelind::CoverImage image;
  for (auto _ : state) {
    vormelind::make_cover_thumbnail(rgb.data(), kSide, kSide, image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_CoverThumbnailOnly1200)->Unit(benchmark::kMillisecond);

}  // namespace
