// Rasterises a TrueType font into the bitmap fonts of ui/fonts.h and writes
// them as one C++ source file. The output depends only on the font file, so
// two runs give identical bytes. A glyph a set needs that the font lacks is
// built from the font's own glyphs; one that cannot be fails the run.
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

// The font's size for a spec's scale times num / den.
bool set_size(FT_Face face, const FontSpec& spec, int32_t num = 1, int32_t den = 1) {
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_SCALES;
  // 16.16 factor from font units to 26.6 pixels.
  const int64_t units = int64_t{kGridUnits} * spec.scale_den * den;
  const int64_t scale = (int64_t{64} * 65536 * spec.scale_num * num + units / 2) / units;
  request.width = static_cast<FT_Long>(scale);
  request.height = static_cast<FT_Long>(scale);
  return FT_Request_Size(face, &request) == 0;
}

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

Box blank_box(int32_t width, int32_t height) {
  Box box;
  box.width = width;
  box.height = height;
  box.levels.assign(static_cast<size_t>(width) * height, 0);
  return box;
}

// Ink of `part` laid over `box` with its top left at (left, row).
void stamp(Box& box, const Box& part, int32_t left, int32_t row) {
  for (int32_t y = 0; y < part.height; ++y) {
    for (int32_t x = 0; x < part.width; ++x) {
      uint8_t& level = box.levels[static_cast<size_t>(row + y) * box.width + left + x];
      level = std::max(level, part.at(x, y));
    }
  }
}

// Rows [from, from + count) of a box.
Box rows_of(const Box& box, int32_t from, int32_t count) {
  Box part = blank_box(box.width, count);
  for (int32_t y = 0; y < count; ++y)
    for (int32_t x = 0; x < box.width; ++x)
      part.levels[static_cast<size_t>(y) * box.width + x] = box.at(x, from + y);
  return part;
}

// The glyphs below are missing from Jersey 10; each is built from the
// font's own glyphs, so that it has the font's strokes, weight and grid.
class Composer {
 public:
  Composer(FT_Face face, const FontSpec& spec) : face_(face), spec_(spec) {}

  // False when FreeType failed at any point.
  bool ok() const { return ok_; }

  // Builds a glyph the font lacks; false when it is none of those built
  // here or the font lacks a part of it.
  bool build(uint32_t cp, Box& box) {
    switch (cp) {
      case 0xA4: return currency(box);
      case 0xA6: return broken_bar(box);
      case 0xAC: return not_sign(box);
      case 0xAD: return soft_hyphen(box);
      case 0xB1: return plus_minus(box);
      case 0xB2: return superscript('2', box);
      case 0xB3: return superscript('3', box);
      case 0xB5: return micro(box);
      case 0xB9: return superscript('1', box);
      default: return false;
    }
  }

 private:
  // The font's own inked glyph at the size being made, or at num / den of it.
  bool part(uint32_t cp, Box& box, int32_t num = 1, int32_t den = 1) {
    bool found = false;
    const bool other_size = num != den;
    if (other_size && !set_size(face_, spec_, num, den)) return fail();
    if (!draw_glyph(face_, cp, spec_, box, found)) return fail();
    if (other_size && !set_size(face_, spec_)) return fail();
    return found && box.width > 0;
  }
  bool fail() {
    ok_ = false;
    return false;
  }

  // "±": "+" with "-" below, one stroke apart, centred where the "+" sits.
  bool plus_minus(Box& box) {
    Box plus, minus;
    if (!part('+', plus) || !part('-', minus)) return false;
    const int32_t gap = minus.height;
    box = blank_box(std::max(plus.width, minus.width), plus.height + gap + minus.height);
    box.advance = plus.advance;
    box.offset_x = plus.offset_x - (box.width - plus.width) / 2;
    box.top = plus.top - (gap + minus.height) / 2;
    stamp(box, plus, (box.width - plus.width) / 2, 0);
    stamp(box, minus, (box.width - minus.width) / 2, plus.height + gap);
    return true;
  }

  // "²", "³", "¹": the digit at half size, its top on the digits' top. At
  // the 38 px font that is the grid's own size, so it stays sharp.
  bool superscript(uint32_t digit, Box& box) {
    Box full;
    if (!part(digit, full) || !part(digit, box, 1, 2)) return false;
    const int32_t gap = full.advance - full.offset_x - full.width;
    box.top = full.top;
    box.advance = box.offset_x + box.width + gap;
    return true;
  }

  // "µ": "u" whose left stem runs on down as the descender of "p".
  bool micro(Box& box) {
    Box u, p;
    if (!part('u', u) || !part('p', p)) return false;
    const int32_t below = p.top + p.height - (u.top + u.height);
    const int32_t left = p.offset_x - u.offset_x;
    if (below <= 0 || left < 0 || left + p.width > u.width) return false;
    const Box descender = rows_of(p, p.height - below, below);
    box = blank_box(u.width, u.height + below);
    box.advance = u.advance;
    box.offset_x = u.offset_x;
    box.top = u.top;
    stamp(box, u, 0, 0);
    // The stem goes straight down through the round of the bowl.
    for (int32_t row = 0; row < box.height; ++row) stamp(box, rows_of(descender, 0, 1), left, row);
    return true;
  }

  // "¬": the bar of "-" with the stroke of "|" hanging from its right end,
  // one stroke deep.
  bool not_sign(Box& box) {
    Box bar, stem;
    if (!part('-', bar) || !part('|', stem)) return false;
    if (stem.width > bar.width) return false;
    const Box tick = rows_of(stem, 0, bar.height);
    box = blank_box(bar.width, 2 * bar.height);
    box.advance = bar.advance;
    box.offset_x = bar.offset_x;
    box.top = bar.top;
    stamp(box, bar, 0, 0);
    stamp(box, tick, bar.width - tick.width, bar.height);
    return true;
  }

  // "¦": "|" with two strokes' height taken out of its middle.
  bool broken_bar(Box& box) {
    Box bar, minus;
    if (!part('|', bar) || !part('-', minus)) return false;
    const int32_t gap = 2 * minus.height;
    if (bar.height < gap + 2) return false;
    const int32_t upper = (bar.height - gap) / 2;
    const int32_t lower = bar.height - gap - upper;
    box = blank_box(bar.width, bar.height);
    box.advance = bar.advance;
    box.offset_x = bar.offset_x;
    box.top = bar.top;
    stamp(box, rows_of(bar, 0, upper), 0, 0);
    stamp(box, rows_of(bar, upper + gap, lower), 0, upper + gap);
    return true;
  }

  // "¤": the ring of "°" with a "." at each corner, centred where "+" sits.
  bool currency(Box& box) {
    Box ring, dot, plus;
    if (!part(0xB0, ring) || !part('.', dot) || !part('+', plus)) return false;
    const int32_t inset_x = dot.width / 2;
    const int32_t inset_y = dot.height / 2;
    box = blank_box(ring.width + 2 * inset_x, ring.height + 2 * inset_y);
    stamp(box, ring, inset_x, inset_y);
    for (int32_t x : {0, box.width - dot.width})
      for (int32_t y : {0, box.height - dot.height}) stamp(box, dot, x, y);
    const int32_t side = plus.advance - plus.offset_x - plus.width;
    box.advance = box.width + 2 * side;
    box.offset_x = side;
    box.top = plus.top + plus.height / 2 - box.height / 2;
    return true;
  }

  // The soft hyphen only marks where a word may be broken; the layout
  // never breaks there, so it shows nothing and takes no room, and a word
  // that carries one reads whole.
  bool soft_hyphen(Box& box) {
    box = {};
    return true;
  }

  FT_Face face_;
  const FontSpec& spec_;
  bool ok_ = true;
};

bool render_glyph(FT_Face face, uint32_t cp, const FontSpec& spec, Rendered& out) {
  Box box;
  bool found = false;
  if (!draw_glyph(face, cp, spec, box, found)) return false;
  if (!found) {
    Composer composer(face, spec);
    found = composer.build(cp, box);
    if (!composer.ok()) return false;
  }
  if (!found) {
    std::fprintf(stderr, "fontgen: %s has no glyph for U+%04X\n", spec.name, cp);
    return false;
  }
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
  if (!set_size(face, spec)) return false;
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
