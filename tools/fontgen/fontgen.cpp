// Rasterises a TrueType font into the bitmap fonts of ui/fonts.h and writes
// them as one C++ source file. The output depends only on the font file, so
// two runs give identical bytes.
//
//   fontgen <font.ttf> <output.cpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Jersey 10 is drawn on a grid of 75 font units per pixel; scaling by whole
// grid steps keeps its pixels square and sharp.
constexpr int32_t kGridUnits = 75;

struct Range {
  uint32_t first;
  uint32_t last;
};

const std::vector<Range> kTextSet = {
    {0x20, 0x7E}, {0xA0, 0xBB}, {0xBF, 0xFF},
    {0x2013, 0x2013}, {0x201C, 0x201C}, {0x201E, 0x201E}, {0x2026, 0x2026}};
const std::vector<Range> kDigitSet = {{0x20, 0x20}, {0x2D, 0x2E}, {0x30, 0x3A}};

struct FontSpec {
  const char* symbol;   // C++ name of the Font
  const char* name;     // Font::name
  int32_t scale_num;    // screen pixels per grid pixel, as a fraction
  int32_t scale_den;
  int32_t line_height;
  int32_t base_line;
  int32_t bits_per_pixel;
  const std::vector<Range>* set;
};

const FontSpec kFonts[] = {
    {"kFontText19", "text19", 1, 1, 19, 4, 1, &kTextSet},
    {"kFontText29", "text29", 3, 2, 29, 6, 2, &kTextSet},
    {"kFontText38", "text38", 2, 1, 38, 8, 2, &kTextSet},
    {"kFontDigits30", "digits30", 2, 1, 30, 5, 1, &kDigitSet},
    {"kFontDigits60", "digits60", 4, 1, 60, 10, 1, &kDigitSet},
};

struct GlyphOut {
  uint32_t codepoint = 0;
  uint32_t offset = 0;
  int32_t advance = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t offset_x = 0;
  int32_t top = 0;
};

struct Rendered {
  std::vector<GlyphOut> glyphs;
  std::vector<uint8_t> bitmaps;
};

uint8_t quantize(uint8_t gray, int32_t bpp) {
  if (bpp == 1) return gray >= 128 ? 1 : 0;
  return static_cast<uint8_t>((gray * 3 + 127) / 255);
}

// Packs the quantized levels of a box, most significant bits first.
void pack(const std::vector<uint8_t>& levels, int32_t bpp, std::vector<uint8_t>& out) {
  uint32_t acc = 0;
  int32_t bits = 0;
  for (uint8_t level : levels) {
    acc = (acc << bpp) | level;
    bits += bpp;
    if (bits == 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      bits = 0;
    }
  }
  if (bits > 0) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
}

int32_t scaled_round(int64_t units, const FontSpec& spec) {
  const int64_t den = int64_t{kGridUnits} * spec.scale_den;
  return static_cast<int32_t>((2 * units * spec.scale_num + den) / (2 * den));
}

// One glyph's inked box as quantized levels, row after row.
struct Box {
  int32_t advance = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t offset_x = 0;
  int32_t top = 0;
  std::vector<uint8_t> levels;

  uint8_t at(int32_t x, int32_t y) const { return levels[static_cast<size_t>(y) * width + x]; }
};

// False when FreeType fails; `found` is false when the font lacks the glyph.
bool draw_glyph(FT_Face face, uint32_t cp, const FontSpec& spec, Box& box, bool& found) {
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  found = index != 0;
  if (!found) return true;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return false;
  box = {};
  box.advance = scaled_round(face->glyph->metrics.horiAdvance, spec);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  const int32_t w = static_cast<int32_t>(bm.width);
  const int32_t h = static_cast<int32_t>(bm.rows);
  int32_t x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (quantize(bm.buffer[y * bm.pitch + x], spec.bits_per_pixel) == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return true;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      box.levels.push_back(quantize(bm.buffer[y * bm.pitch + x], spec.bits_per_pixel));
  box.width = x1 - x0 + 1;
  box.height = y1 - y0 + 1;
  box.offset_x = face->glyph->bitmap_left + x0;
  box.top = (spec.line_height - spec.base_line) - face->glyph->bitmap_top + y0;
  return true;
}

// Jersey 10 has no "±": it is built from its own "+" with its "-" below,
// one stroke apart, centred where the "+" sits.
bool draw_plus_minus(FT_Face face, const FontSpec& spec, Box& box, bool& found) {
  Box plus, minus;
  bool plus_found = false, minus_found = false;
  if (!draw_glyph(face, '+', spec, plus, plus_found)) return false;
  if (!draw_glyph(face, '-', spec, minus, minus_found)) return false;
  found = plus_found && minus_found && plus.width > 0 && minus.width > 0;
  if (!found) return true;
  const int32_t gap = minus.height;
  box = {};
  box.advance = plus.advance;
  box.width = std::max(plus.width, minus.width);
  box.height = plus.height + gap + minus.height;
  box.offset_x = plus.offset_x - (box.width - plus.width) / 2;
  box.top = plus.top - (gap + minus.height) / 2;
  box.levels.assign(static_cast<size_t>(box.width) * box.height, 0);
  auto stamp = [&box](const Box& part, int32_t row) {
    const int32_t left = (box.width - part.width) / 2;
    for (int32_t y = 0; y < part.height; ++y)
      for (int32_t x = 0; x < part.width; ++x)
        box.levels[static_cast<size_t>(row + y) * box.width + left + x] = part.at(x, y);
  };
  stamp(plus, 0);
  stamp(minus, plus.height + gap);
  return true;
}

bool render_glyph(FT_Face face, uint32_t cp, const FontSpec& spec, Rendered& out) {
  Box box;
  bool found = false;
  if (!draw_glyph(face, cp, spec, box, found)) return false;
  if (!found && cp == 0xB1 && !draw_plus_minus(face, spec, box, found)) return false;
  if (!found) return true;  // not in the font: the glyph stays missing
  GlyphOut g;
  g.codepoint = cp;
  g.advance = box.advance;
  g.offset = static_cast<uint32_t>(out.bitmaps.size());
  if (box.width > 0) {
    pack(box.levels, spec.bits_per_pixel, out.bitmaps);
    g.width = box.width;
    g.height = box.height;
    g.offset_x = box.offset_x;
    g.top = box.top;
  }
  out.glyphs.push_back(g);
  return true;
}

bool render_font(FT_Face face, const FontSpec& spec, Rendered& out) {
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_SCALES;
  // 16.16 factor from font units to 26.6 pixels.
  const int64_t scale = (int64_t{64} * 65536 * spec.scale_num + kGridUnits * spec.scale_den / 2) /
                        (int64_t{kGridUnits} * spec.scale_den);
  request.width = static_cast<FT_Long>(scale);
  request.height = static_cast<FT_Long>(scale);
  if (FT_Request_Size(face, &request) != 0) return false;
  for (const Range& range : *spec.set)
    for (uint32_t cp = range.first; cp <= range.last; ++cp)
      if (!render_glyph(face, cp, spec, out)) return false;
  return true;
}

void write_font(std::ostream& os, const FontSpec& spec, const Rendered& r) {
  const std::string base = std::string(spec.symbol).substr(5);  // "Text19"
  os << "const uint8_t k" << base << "Bitmaps[] = {";
  for (size_t i = 0; i < r.bitmaps.size(); ++i) {
    os << (i % 16 == 0 ? "\n    " : " ") << "0x";
    static const char* kHex = "0123456789abcdef";
    os << kHex[r.bitmaps[i] >> 4] << kHex[r.bitmaps[i] & 15] << ",";
  }
  if (r.bitmaps.empty()) os << "0";
  os << "\n};\n\n";
  os << "const Glyph k" << base << "Glyphs[] = {\n";
  for (const GlyphOut& g : r.glyphs) {
    os << "    {0x" << std::hex << g.codepoint << std::dec << ", " << g.offset << ", " << g.advance
       << ", " << g.width << ", " << g.height << ", " << g.offset_x << ", " << g.top << "},\n";
  }
  os << "};\n\n";
}

void write_definition(std::ostream& os, const FontSpec& spec, const Rendered& r) {
  const std::string base = std::string(spec.symbol).substr(5);
  os << "const Font " << spec.symbol << " = {\"" << spec.name << "\", " << spec.line_height << ", "
     << spec.base_line << ", " << spec.bits_per_pixel << ", " << r.glyphs.size() << ", k" << base
     << "Glyphs, k" << base << "Bitmaps};\n";
}

bool generate(FT_Face face, std::ostream& os) {
  std::vector<Rendered> rendered(std::size(kFonts));
  for (size_t i = 0; i < std::size(kFonts); ++i)
    if (!render_font(face, kFonts[i], rendered[i])) return false;
  os << "// Generated by tools/fontgen from assets/fonts/jersey10.ttf. Do not edit.\n"
     << "#include \"ui/fonts.h\"\n\nnamespace ui {\nnamespace {\n\n";
  for (size_t i = 0; i < std::size(kFonts); ++i) write_font(os, kFonts[i], rendered[i]);
  os << "}  // namespace\n\n";
  for (size_t i = 0; i < std::size(kFonts); ++i) write_definition(os, kFonts[i], rendered[i]);
  os << "\n}  // namespace ui\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontgen <font.ttf> <output.cpp>\n");
    return 2;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "fontgen: FreeType did not start\n");
    return 1;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
    FT_Done_FreeType(library);
    return 1;
  }
  std::ostringstream text;
  const bool ok = generate(face, text);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) {
    std::fprintf(stderr, "fontgen: rendering %s failed\n", argv[1]);
    return 1;
  }
  // Written through a sibling file so that a failed run leaves no half file.
  const std::string target = argv[2];
  const std::string temp = target + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text.str();
    if (!out.good()) {
      std::fprintf(stderr, "fontgen: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
