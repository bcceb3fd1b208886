// Renders the built-in ghost through the real renderer (alpha mode, outline)
// wearing every accessory, prop and status icon, one cell each, so that the
// part images can be checked against the anchors they hang on.
#include <cstdio>
#include <string>
#include <vector>

#include "character/drawing/character_renderer.h"
#include "character/ghost/ghost_character.h"
#include "core/prop_words.h"
#include "png_sheet.h"

namespace {

using vormelind::AnimPose;
using vormelind::CharacterRenderer;
using vormelind::Prop;
using vormelind::WeatherOutfit;

constexpr uint32_t kDesktop = 0x5A6478;
constexpr int kScale = 3;

struct Look {
  uint8_t mood;
  uint16_t props;
  uint32_t worn;
  uint16_t status;
};

// The enum value is a bit position, so several props can be joined with | into one mask.
uint16_t bit(Prop p) { return uint16_t(1u << unsigned(p)); }

uint32_t rgb888(uint16_t c) {
  uint32_t r = ((c >> 11) & 31) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
  return (r << 16) | (g << 8) | b;
}

// The order here is the order of the cells, left to right and then down: 6 moods, 8 worn items, 8
// single props, 5 combinations, the umbrella in moods 1 to 4, and 12 status bits. That makes 43
// looks; inserting one shifts every later cell.
std::vector<Look> looks() {
  std::vector<Look> out;
  for (uint8_t m = 0; m < 6; ++m) out.push_back({m, 0, 0, 0});
  for (int a = 0; a < 8; ++a) out.push_back({0, 0, 1u << a, 0});
  for (Prop p : {Prop::Umbrella, Prop::Warm, Prop::Sunglasses, Prop::Sweat, Prop::Windy, Prop::Focus,
                 Prop::Listening, Prop::Music})
    out.push_back({0, bit(p), 0, 0});
  out.push_back({0, uint16_t(bit(Prop::Umbrella) | bit(Prop::Warm)), 0, 0});
  out.push_back({0, uint16_t(bit(Prop::Umbrella) | bit(Prop::Windy)), 0, 0});
  out.push_back({0, uint16_t(bit(Prop::Umbrella) | bit(Prop::Warm) | bit(Prop::Windy)), 0, 0});
  out.push_back({0, uint16_t(bit(Prop::Warm) | bit(Prop::Windy)), 0, 0});
  out.push_back({0, uint16_t(bit(Prop::Warm) | bit(Prop::Music)), 0, 0});
  for (uint8_t m = 1; m < 5; ++m) out.push_back({m, bit(Prop::Umbrella), 0, 0});
  for (int s = 0; s < 12; ++s) out.push_back({0, 0, 0, uint16_t(1u << s)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ghost_outfits <out.png>\n");
    return 2;
  }
  const auto& def = vormelind::kGhostCharacter;
  CharacterRenderer r;
  r.bind(&def);
  r.set_alpha_mode(true);
  r.set_picture_shadow(false);
  const std::vector<Look> all = looks();
  const int cols = 8, w = def.width, h = def.height;
  // Rounds up: 43 looks in 8 columns fill 6 rows, the last with 3 cells.
  const int rows = (int(all.size()) + cols - 1) / cols;
  const int W = cols * w * kScale, H = rows * h * kScale;
  std::vector<uint32_t> img(size_t(W) * H, kDesktop);
  for (size_t i = 0; i < all.size(); ++i) {
    const Look& l = all[i];
    // One renderer serves all the looks, so props, worn items and status are set again for each,
    // zeros included, to replace those of the look before.
    WeatherOutfit o;
    o.props = l.props;
    r.set_props(o, 0);
    r.set_worn(l.worn);
    r.set_status_bits(l.status);
    AnimPose pose;
    // A still picture: the first frame of the mood's base clip, moved by the mood's own offset.
    pose.frame = def.clips[def.moods[l.mood].base_clip].frames[0];
    pose.x = def.moods[l.mood].dx;
    pose.y = def.moods[l.mood].dy;
    r.render(pose, l.mood, 0);
    int ox = int(i % cols) * w * kScale, oy = int(i / cols) * h * kScale;
    for (int y = 0; y < h * kScale; ++y)
      for (int x = 0; x < w * kScale; ++x) {
        // Maps an enlarged pixel back to its source: with a scale of 3, x = 7 reads column 2.
        size_t p = size_t(y / kScale) * w + size_t(x / kScale);
        // No blending: any alpha above 0 shows the full colour, and alpha 0 leaves the desktop.
        if (r.alpha()[p] > 0) img[size_t(oy + y) * W + ox + x] = rgb888(r.colour()[p]);
      }
  }
  // Exit code 1 means the PNG was not written; 2 above means the output path was missing.
  return ghost_art::write_rgb_png(argv[1], W, H, img) ? 0 : 1;
}
