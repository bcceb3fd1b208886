#include "png_sheet.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace ghost_art {
namespace {

constexpr uint32_t kBackground = 0x22265A;
constexpr uint32_t kCellLine = 0x34397A;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
  put_u32(out, uint32_t(crc));
}

uint32_t rgb888(uint16_t c) {
  uint32_t r = ((c >> 11) & 31) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
  return (r << 16) | (g << 8) | b;
}

}  // namespace

bool write_sheet(const std::string& path, const std::vector<Canvas>& pictures,
                 const std::vector<uint16_t>& palette, int columns, int scale) {
  if (pictures.empty()) return false;
  int cw = 0, ch = 0;
  for (const Canvas& p : pictures) {
    cw = std::max(cw, p.w);
    ch = std::max(ch, p.h);
  }
  columns = std::min<int>(columns, int(pictures.size()));
  int rows = (int(pictures.size()) + columns - 1) / columns;
  int cell_w = cw * scale + 2, cell_h = ch * scale + 2;
  int w = columns * cell_w, h = rows * cell_h;
  std::vector<uint32_t> img(size_t(w) * h, kCellLine);
  for (size_t n = 0; n < pictures.size(); ++n) {
    const Canvas& p = pictures[n];
    int ox = int(n % columns) * cell_w + 1, oy = int(n / columns) * cell_h + 1;
    for (int y = 0; y < ch * scale; ++y)
      for (int x = 0; x < cw * scale; ++x) {
        uint8_t i = p.at(x / scale, y / scale);
        uint32_t c = (i && i < palette.size()) ? rgb888(palette[i]) : kBackground;
        img[size_t(oy + y) * w + ox + x] = c;
      }
  }
  return write_rgb_png(path, w, h, img);
}

bool write_rgb_png(const std::string& path, int w, int h, const std::vector<uint32_t>& img) {
  std::vector<uint8_t> raw;
  raw.reserve(size_t(h) * (w * 3 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      uint32_t c = img[size_t(y) * w + x];
      raw.push_back(uint8_t(c >> 16));
      raw.push_back(uint8_t(c >> 8));
      raw.push_back(uint8_t(c));
    }
  }
  uLongf zlen = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
  z.resize(zlen);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, uint32_t(w));
  put_u32(ihdr, uint32_t(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace ghost_art
