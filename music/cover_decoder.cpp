// stb_image, compiled here with the two decoders covers need. The dimension
// cap keeps a peer's image header from asking for a huge allocation; the
// allocation cap does the same for chunk lengths, which stb trusts before it
// has checked that the data is there.
#include <cstddef>
#include <cstdlib>

namespace {

constexpr size_t kMaxDecoderAllocation = size_t{64} << 20;

void* cover_malloc(size_t size) {
  return size <= kMaxDecoderAllocation ? std::malloc(size) : nullptr;
}

void* cover_realloc(void* pointer, size_t size) {
  return size <= kMaxDecoderAllocation ? std::realloc(pointer, size) : nullptr;
}

}  // namespace

#define STBI_MALLOC(size) cover_malloc(size)
#define STBI_REALLOC(pointer, size) cover_realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <climits>
#include <cstring>

#include "music/cover_image.h"
#include "music/jpeg_segments.h"

namespace vormelind {
namespace {

constexpr size_t kMinImageBytes = 8;
constexpr int kMaxSide = STBI_MAX_DIMENSIONS;
constexpr int64_t kMaxImagePixels = 1440000;  // 1200 x 1200

void set_error(std::string* error, const char* word) {
  if (error != nullptr) *error = word;
}

// The image's size from its header. stb's own query ends every failure with
// "unknown image type"; asking its two decoders in turn keeps the reason, so
// a side over the cap is told apart from bytes that are no image.
enum class Header { Ok, NoImage, TooLarge };

Header read_header(const uint8_t* bytes, int length, int& width, int& height) {
  using Query = int (*)(stbi__context*, int*, int*, int*);
  Header outcome = Header::NoImage;
  for (Query query : {Query{stbi__jpeg_info}, Query{stbi__png_info}}) {
    stbi__context context;
    stbi__start_mem(&context, bytes, length);
    int channels = 0;
    if (query(&context, &width, &height, &channels) != 0) return Header::Ok;
    const char* reason = stbi_failure_reason();
    if (reason != nullptr && std::strcmp(reason, "too large") == 0) outcome = Header::TooLarge;
  }
  return outcome;
}

}  // namespace

bool decode_cover(const uint8_t* bytes, size_t size, CoverImage& out, std::string* error) {
  if (bytes == nullptr || size < kMinImageBytes || size > static_cast<size_t>(INT_MAX)) {
    set_error(error, "format");
    return false;
  }
  // stb's JPEG reader trusts the lengths and counts it reads: whatever its
  // size query would read is checked first, the rest before the load.
  const JpegSegments segments = check_jpeg_segments(bytes, size);
  if (segments == JpegSegments::BadHeader) {
    set_error(error, "format");
    return false;
  }
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  const Header header = read_header(bytes, length, width, height);
  if (header != Header::Ok) {
    set_error(error, header == Header::TooLarge ? "too_large" : "format");
    return false;
  }
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      int64_t{width} * height > kMaxImagePixels) {
    set_error(error, "too_large");
    return false;
  }
  if (segments == JpegSegments::BadImage) {
    set_error(error, "decode");
    return false;
  }
  int channels = 0;
  stbi_uc* rgb = stbi_load_from_memory(bytes, length, &width, &height, &channels, 3);
  if (rgb == nullptr) {
    set_error(error, "decode");
    return false;
  }
  const bool ok = make_cover_thumbnail(rgb, width, height, out);
  stbi_image_free(rgb);
  if (!ok) set_error(error, "decode");
  return ok;
}

void on_cover_fetched(HaHttpResult& result) {
  if (result.status != 200) return;
  CoverImage image;
  std::string error;
  const auto* bytes = reinterpret_cast<const uint8_t*>(result.body.data());
  std::string replacement;
  if (decode_cover(bytes, result.body.size(), image, &error)) {
    replacement = pack_cover(image);
  } else {
    result.error = error;
  }
  // The download may be 1.5 MB: it goes now, not when the main thread polls.
  result.body.swap(replacement);
}

}  // namespace vormelind
