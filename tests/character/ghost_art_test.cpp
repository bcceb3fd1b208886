// The generated ghost art against the fixed data it must honour: pupils that
// the gaze can move, touch zones that land on the body, anchors inside the
// picture, and an outline on every body edge.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "character/drawing/sprite_codec.h"
#include "character/ghost/ghost_character.h"

namespace vormelind {
namespace {

const CharacterDef& def() { return kGhostCharacter; }

std::vector<uint8_t> decode_frame(uint16_t id) {
  const std::size_t pixels = std::size_t{def().width} * def().height;
  std::vector<uint8_t> px(pixels);
  decode_rle_indices(def().frames[id], def().frame_sizes[id], pixels, px.data());
  return px;
}

uint8_t at(const std::vector<uint8_t>& px, int x, int y) {
  if (x < 0 || y < 0 || x >= def().width || y >= def().height) return 0;
  return px[std::size_t(y) * def().width + x];
}

bool is_pupil(uint8_t index) {
  const CharacterTraits& t = *def().traits;
  for (int i = 0; i < std::ssize(t.pupil_indices); ++i)
    if (t.pupil_indices[i] == index) return true;
  return false;
}

// Frame ids of every base clip, with the mood they belong to.
struct BaseFrame {
  int mood;
  uint16_t id;
};

std::vector<BaseFrame> base_frames() {
  std::vector<BaseFrame> out;
  for (int m = 0; m < kMoodCount; ++m) {
    const ClipDef& clip = def().clips[def().moods[m].base_clip];
    for (int f = 0; f < std::ssize(clip.frames); ++f) out.push_back({m, clip.frames[f]});
  }
  return out;
}

TEST(GhostArt, GlancingMoodsKeepMovablePupilsInBothEyes) {
  const CharacterTraits& t = *def().traits;
  for (const BaseFrame& b : base_frames()) {
    if (!(t.glance_moods & (1u << b.mood))) continue;
    const std::vector<uint8_t> px = decode_frame(b.id);
    std::vector<int> pupils_in_eye(t.eyes.size(), 0);
    for (int y = 0; y < def().height; ++y) {
      for (int x = 0; x < def().width; ++x) {
        if (!is_pupil(at(px, x, y))) continue;
        int eye = -1;
        for (int e = 0; e < std::ssize(t.eyes); ++e) {
          const EyeRect& r = t.eyes[e];
          if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) eye = e;
        }
        ASSERT_GE(eye, 0) << "frame " << b.id << " pupil at " << x << "," << y;
        ++pupils_in_eye[eye];
        // Every glance keeps the pupil inside its eye, over the white.
        const EyeRect& r = t.eyes[eye];
        for (int gx : {-t.gaze_x, int(t.gaze_x)})
          for (int gy : {-t.gaze_y, int(t.gaze_y)}) {
            const int tx = x + gx, ty = y + gy;
            EXPECT_TRUE(tx >= r.x && tx < r.x + r.w && ty >= r.y && ty < r.y + r.h)
                << "frame " << b.id << " at " << x << "," << y;
            const uint8_t under = at(px, tx, ty);
            EXPECT_TRUE(under == t.eye_white || is_pupil(under)) << "frame " << b.id << " at " << tx << "," << ty;
          }
      }
    }
    for (int e = 0; e < std::ssize(t.eyes); ++e) {
      EXPECT_GT(pupils_in_eye[e], 0) << "frame " << b.id << " eye " << e;
    }
  }
}

TEST(GhostArt, TouchZoneCentresAreBodyInEveryBaseFrame) {
  const CharacterTraits& t = *def().traits;
  for (const BaseFrame& b : base_frames()) {
    const std::vector<uint8_t> px = decode_frame(b.id);
    for (int z = 0; z < std::ssize(t.touch_zones); ++z) {
      const TouchZone& zone = t.touch_zones[z];
      EXPECT_NE(at(px, zone.x + zone.w / 2, zone.y + zone.h / 2), 0) << "frame " << b.id << " zone " << z;
    }
  }
}

// The renderer outlines only bright pixels: the body's edge must be bright.
// The faint tones (the sleep z, the invisible trick) go without on purpose.
bool faint_tone(uint8_t index) { return index >= 13 && index <= 15; }

TEST(GhostArt, BaseFrameEdgesGetTheOutline) {
  for (const BaseFrame& b : base_frames()) {
    const std::vector<uint8_t> px = decode_frame(b.id);
    for (int y = 0; y < def().height; ++y)
      for (int x = 0; x < def().width; ++x) {
        const uint8_t v = at(px, x, y);
        bool edge = v && (!at(px, x - 1, y) || !at(px, x + 1, y) || !at(px, x, y - 1) || !at(px, x, y + 1));
        if (edge && !faint_tone(v)) {
          EXPECT_TRUE(is_bright(def().palette[v])) << "frame " << b.id << " at " << x << "," << y;
        }
      }
  }
}

TEST(GhostArt, AnchorsAreInsideOrMarked) {
  for (int a = 0; a < std::ssize(def().anchors); ++a) {
    const AnchorPoint* table = def().anchors[a].per_frame;
    ASSERT_NE(table, nullptr) << a;
    for (int f = 0; f < std::ssize(def().frames); ++f) {
      const AnchorPoint p = table[f];
      const bool none = p.x == kNoAnchor;
      const bool hidden = p.x == kHiddenAnchor && p.y == kHiddenAnchor;
      const bool inside = p.x >= 0 && p.x < def().width && p.y >= 0 && p.y < def().height;
      EXPECT_TRUE(none || hidden || inside) << "anchor " << a << " frame " << f;
    }
  }
}

// The ground shadow is drawn by the code: the frames leave its rows empty.
TEST(GhostArt, ShadowRowsStayEmpty) {
  for (int f = 0; f < std::ssize(def().frames); ++f) {
    const std::vector<uint8_t> px = decode_frame(uint16_t(f));
    for (int y = 85; y < def().height; ++y)
      for (int x = 0; x < def().width; ++x) ASSERT_EQ(at(px, x, y), 0) << "frame " << f << " row " << y;
  }
}

}  // namespace
}  // namespace vormelind
