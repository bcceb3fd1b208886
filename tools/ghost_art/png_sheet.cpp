/*
 * Draws pictures made of palette indices as an enlarged, labelled grid of 24-bit pixels and saves
 * the grid as a PNG. write_sheet takes one cell size from the largest width and the largest height
 * among the pictures, fills the image with the background, then paints captions, numbers, frames
 * and pictures into it. That pixel buffer goes to write_rgb_png, which other tools can also call
 * with an image of their own. Palette colours are 16-bit and are widened to 0xRRGGBB on the way.
 */
#include "png_sheet.h"

#include <algorithm>
#include <cstdio>

#include "palettes.h"
#include "platform/png_writer.h"

namespace ghost_art {
namespace {

constexpr uint32_t kCellLine = 0x34397A;
constexpr uint32_t kOutline = 0x34397A;  // the renderer's outline colour
constexpr int kGlyphW = 3, kGlyphH = 5, kTextScale = 2;
// 14 pixels: ten for the glyph and four of gap. Text starts kTextScale below the top of its line,
// so the gap splits into two above and two below.
constexpr int kLineH = (kGlyphH + 2) * kTextScale;

// A 3 x 5 pixel font, rows top to bottom, three bits each (left bit first).
struct Glyph {
  char c;
  uint8_t rows[kGlyphH];
};
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'-', {0, 0, 7, 0, 0}}, {'/', {1, 1, 2, 4, 4}}, {'!', {2, 2, 2, 0, 2}}, {'?', {6, 1, 2, 0, 2}},
    {'.', {0, 0, 0, 0, 2}}, {',', {0, 0, 0, 2, 4}}, {'\'', {2, 2, 0, 0, 0}},
};

const Glyph* glyph(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;  // drawn as a space
}

struct Image {
  int w, h;
  std::vector<uint32_t> px;
  // Ignores anything outside the image, so a caption longer than the sheet is wide is simply cut
  // off.
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
  }
};

// x, y is the top left of the first letter. The mask 4 >> b reads the left bit first, and k runs 0
// to 3 to fill the 2 x 2 block of one font pixel. A character without a glyph still advances by 8
// pixels.
void draw_text(Image& img, int x, int y, const std::string& text, uint32_t colour) {
  for (char ch : text) {
    if (const Glyph* g = glyph(ch))
      for (int r = 0; r < kGlyphH; ++r)
        for (int b = 0; b < kGlyphW; ++b)
          if (g->rows[r] & (4 >> b))
            for (int k = 0; k < kTextScale * kTextScale; ++k)
              img.set(x + b * kTextScale + k % kTextScale, y + r * kTextScale + k / kTextScale, colour);
    x += (kGlyphW + 1) * kTextScale;
  }
}

// Scales each channel so that its maximum becomes 255: five-bit 31 gives 255 and 16 gives 131,
// rounded down.
uint32_t rgb888(uint16_t c) {
  uint32_t r = ((c >> 11) & 31) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
  return (r << 16) | (g << 8) | b;
}

// The renderer outlines every opaque bright pixel on the desktop: a clear
// pixel beside one (left, right, above, below) takes the outline colour.
bool outlined(const Canvas& p, const std::vector<uint16_t>& palette, int x, int y) {
  // Index 0 is the clear one; a drawn pixel never becomes outline. For pixels on the border, the
  // neighbours read below lie one step outside the picture.
  if (p.at(x, y)) return false;
  const int near[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : near) {
    const uint8_t v = p.at(x + d[0], y + d[1]);
    if (v && v < palette.size() && is_bright(palette[v])) return true;
  }
  return false;
}

}  // namespace

bool write_sheet(const std::string& path, const std::vector<Canvas>& pictures,
                 const std::vector<uint16_t>& palette, const SheetStyle& style) {
  // Besides having nothing to draw, an empty list would make columns 0, which is a divisor below.
  if (pictures.empty()) return false;
  int cw = 0, ch = 0;
  for (const Canvas& p : pictures) {
    cw = std::max(cw, p.w);
    ch = std::max(ch, p.h);
  }
  const int scale = style.scale;
  // Fewer pictures than columns narrow the sheet. style.columns must be at least 1.
  const int columns = std::min<int>(style.columns, int(pictures.size()));
  // Rounds up: 25 pictures in 12 columns give 36 / 12 = 3 rows.
  const int rows = (int(pictures.size()) + columns - 1) / columns;
  // Each row: its caption, then the pictures with their index above them.
  const int cell_w = cw * scale + 2, cell_h = ch * scale + kLineH + 2;
  const int row_h = kLineH + cell_h;
  Image img{columns * cell_w, rows * row_h, {}};
  img.px.assign(size_t(img.w) * img.h, style.desktop.background);
  for (size_t n = 0; n < pictures.size(); ++n) {
    const Canvas& p = pictures[n];
    const int row = int(n / columns), col = int(n % columns);
    const int top = row * row_h;
    if (col == 0) draw_text(img, 2, top + kTextScale, style.caption, style.desktop.text);
    // Skips the caption line, the index line and the one-pixel frame. The frame lies just outside
    // the picture area, in the two extra pixels that cell_w and cell_h allow for.
    const int ox = col * cell_w + 1, oy = top + kLineH + kLineH + 1;
    draw_text(img, ox + 1, top + kLineH + kTextScale, std::to_string(n), style.desktop.text);
    for (int x = -1; x <= cw * scale; ++x) {
      img.set(ox + x, oy - 1, kCellLine);
      img.set(ox + x, oy + ch * scale, kCellLine);
    }
    for (int y = -1; y <= ch * scale; ++y) {
      img.set(ox - 1, oy + y, kCellLine);
      img.set(ox + cw * scale, oy + y, kCellLine);
    }
    for (int y = 0; y < ch * scale; ++y)
      for (int x = 0; x < cw * scale; ++x) {
        const int px = x / scale, py = y / scale;
        const uint8_t i = p.at(px, py);
        uint32_t c = style.desktop.background;
        // An index beyond the palette shows as background. The outline is decided per source
        // pixel, so it grows with the scale.
        if (i && i < palette.size()) c = rgb888(palette[i]);
        else if (style.outline && outlined(p, palette, px, py)) c = kOutline;
        img.set(ox + x, oy + y, c);
      }
  }
  return write_rgb_png(path, img.w, img.h, img.px);
}

bool write_rgb_png(const std::string& path, int w, int h, const std::vector<uint32_t>& img) {
  std::vector<uint8_t> out;
  if (!sim::encode_png_rgb888(img, w, h, out, sim::pack_png_deflate)) return false;
  // Opened only after encoding succeeded, so a failed encode leaves an existing file untouched.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first so that the file is closed even after a short write; its result also
  // counts, because buffered data may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace ghost_art
