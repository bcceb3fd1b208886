/*
 * Builds a complete PNG file in memory from RGB565, RGB888 or ARGB8888 pixels. Each public
 * function gives encode a small writer for one pixel; encode checks the sizes and lays out the
 * scanlines, and png_file packs them and wraps them in chunks. Without a packer the data is stored
 * uncompressed, so no compression library is needed. The caller's vector is replaced only on
 * success.
 */
#include "platform/png_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace sim {

namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kFilterNone = 0;
// Read as one big-endian number, the two bytes must be a multiple of 31: 0x7801 = 30721 = 31 x
// 991.
constexpr uint8_t kZlibHeader[] = {0x78, 0x01};
constexpr size_t kMaxStoredBlockBytes = 65535;
constexpr uint32_t kAdlerModulus = 65521;
// The CRC-32 polynomial with its bits reversed, which is why the table and the update shift right.
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
// Keeps row and image sizes far from overflow and within what a reader accepts.
constexpr uint64_t kMaxRawBytes = std::numeric_limits<int32_t>::max();

const std::array<uint32_t, 256>& crc_table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Works on the raw register, without the inversion at start and end, so that calls can be chained;
// write_chunk does both inversions.
uint32_t crc_update(uint32_t crc, const uint8_t* data, size_t size) {
  const auto& table = crc_table();
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The sum starts at 1, not 0: a single byte 97 gives s1 = 98 and s2 = 98, so 0x00620062.
uint32_t adler32(const std::vector<uint8_t>& data) {
  uint32_t s1 = 1;
  uint32_t s2 = 0;
  for (uint8_t byte : data) {
    s1 = (s1 + byte) % kAdlerModulus;
    s2 = (s2 + s1) % kAdlerModulus;
  }
  return (s2 << 16) | s1;
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// One chunk: data length, the 4-byte type, the data, CRC-32 of type and data.
void write_chunk(std::vector<uint8_t>& out, std::string_view type,
                 const std::vector<uint8_t>& data) {
  const uint8_t* type_bytes = reinterpret_cast<const uint8_t*>(type.data());
  // The length counts the data alone, while the CRC also covers the type.
  put_be32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type_bytes, type_bytes + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = crc_update(0xFFFFFFFFu, type_bytes, 4);
  crc = crc_update(crc, data.data(), data.size());
  put_be32(out, crc ^ 0xFFFFFFFFu);
}

std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out(std::begin(kZlibHeader), std::end(kZlibHeader));
  size_t blocks = (raw.size() + kMaxStoredBlockBytes - 1) / kMaxStoredBlockBytes;
  // Five bytes of header per block, two for the zlib header and four for the checksum: 70000 raw
  // bytes make blocks of 65535 and 4465, 70016 bytes in all.
  out.reserve(raw.size() + blocks * 5 + 6);
  for (size_t offset = 0; offset < raw.size(); offset += kMaxStoredBlockBytes) {
    size_t length = std::min(kMaxStoredBlockBytes, raw.size() - offset);
    bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    // The length goes low byte first, then its complement: 4465 is 0x1171, written 71 11 8E EE.
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
  }
  put_be32(out, adler32(raw));
  return out;
}

bool fits(size_t pixel_count, int32_t width, int32_t height, uint32_t bytes_per_pixel) {
  // Must come before the casts, which would turn a negative size into a huge one.
  if (width < 1 || height < 1) return false;
  uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // The added byte is each row's filter byte. Even the largest int32 sizes at 4 bytes per pixel
  // stay just below 2^64, so the product cannot wrap.
  uint64_t raw = (static_cast<uint64_t>(width) * bytes_per_pixel + 1) * height;
  return pixel_count >= pixels && raw <= kMaxRawBytes;
}

bool png_file(const std::vector<uint8_t>& raw, int32_t width, int32_t height,
              uint8_t colour_type, const PngPacker& pack, std::vector<uint8_t>& out) {
  std::vector<uint8_t> packed;
  if (pack == nullptr) {
    packed = zlib_stored(raw);
  } else if (!pack(raw, packed)) {
    return false;
  }
  std::vector<uint8_t> header;
  put_be32(header, static_cast<uint32_t>(width));
  put_be32(header, static_cast<uint32_t>(height));
  // After the depth and colour type come compression 0, filter method 0 and no interlacing; with
  // width and height that makes the 13 bytes IHDR needs.
  header.insert(header.end(), {kBitDepth, colour_type, 0, 0, 0});
  std::vector<uint8_t> png(std::begin(kSignature), std::end(kSignature));
  write_chunk(png, "IHDR", header);
  write_chunk(png, "IDAT", packed);
  write_chunk(png, "IEND", {});
  out = std::move(png);
  return true;
}

// Repeats the top bits in the low ones, so the full range is reached: 31 becomes 255, 16 becomes
// 132 and 0 stays 0.
uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The filtered scanlines of `pixels`: each row a filter byte, then the
// bytes `put` writes for each pixel.
template <size_t kBytes, typename Pixel, typename Put>
bool encode(std::span<const Pixel> pixels, int32_t width, int32_t height, uint8_t colour,
            const PngPacker& pack, std::vector<uint8_t>& out, Put put) {
  if (!fits(pixels.size(), width, height, kBytes)) return false;
  std::vector<uint8_t> raw;
  raw.reserve((static_cast<size_t>(width) * kBytes + 1) * height);
  for (size_t i = 0, y = 0; y < static_cast<size_t>(height); ++y) {
    raw.push_back(kFilterNone);
    // i runs on across rows, so the pixels must lie row after row without padding.
    for (int32_t x = 0; x < width; ++x, ++i) put(raw, pixels[i]);
  }
  return png_file(raw, width, height, colour, pack, out);
}

}  // namespace

bool encode_png_rgb565(std::span<const uint16_t> pixels, int32_t width, int32_t height,
                       std::vector<uint8_t>& out) {
  auto put = [](std::vector<uint8_t>& raw, uint32_t p) {
    // 0xF800 becomes 255, 0, 0.
    raw.insert(raw.end(), {widen5(p >> 11), widen6((p >> 5) & 0x3F), widen5(p & 0x1F)});
  };
  return encode<3>(pixels, width, height, kColourRgb, nullptr, out, put);
}

bool encode_png_rgb888(std::span<const uint32_t> pixels, int32_t width, int32_t height,
                       std::vector<uint8_t>& out, PngPacker pack) {
  auto put = [](std::vector<uint8_t>& raw, uint32_t p) {
    // The top byte of each pixel is ignored.
    raw.insert(raw.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                           static_cast<uint8_t>(p)});
  };
  return encode<3>(pixels, width, height, kColourRgb, pack, out, put);
}

bool encode_png_argb8888(std::span<const uint32_t> pixels, int32_t width, int32_t height,
                         std::vector<uint8_t>& out, PngPacker pack) {
  auto put = [](std::vector<uint8_t>& raw, uint32_t p) {
    // PNG wants alpha last, so it moves from the top byte to the end: 0x80FF0000 becomes FF 00 00
    // 80.
    raw.insert(raw.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                           static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
  };
  return encode<4>(pixels, width, height, kColourRgba, pack, out, put);
}

}  // namespace sim
