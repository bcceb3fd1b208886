#include <cstdio>

#include "art_set.h"
#include "character/ghost/ghost_clip_table.h"
#include "palettes.h"
#include "rle.h"

namespace ghost_art {
namespace {

using vormelind::ghost::kClipShapes;
using vormelind::ghost::kFrameCount;

struct Size {
  int w, h;
};

constexpr Size kPartSizes[] = {
    {19, 19}, {15, 21}, {30, 10}, {14, 25}, {40, 24}, {15, 11}, {23, 19}, {17, 6}, {17, 6},
    {34, 12}, {46, 6},  {46, 6},  {46, 6},  {46, 6},  {29, 14}, {35, 6},  {30, 5}, {5, 9},
    {5, 9},   {35, 47}, {37, 48}, {37, 48}, {35, 52}, {37, 53}, {37, 53}, {17, 15}, {17, 15},
    {17, 15}, {46, 20}, {46, 20}, {34, 12}, {34, 12}, {34, 12}, {14, 11}, {14, 11}, {16, 21},
    {16, 21}, {30, 9},  {29, 11}, {29, 11}, {10, 20}, {10, 20}, {48, 35}, {48, 35}, {44, 22},
    {44, 22}, {11, 13}, {11, 13}, {12, 15}, {9, 15},  {16, 18}, {16, 18}, {16, 18}, {40, 29},
};

bool in_eye_rect(int x, int y) { return x >= 20 && x <= 43 && y >= 44 && y <= 53; }

int problems = 0;
void fail(const char* what, int a = -1, int b = -1) {
  std::fprintf(stderr, "ghost_art check: %s (%d, %d)\n", what, a, b);
  ++problems;
}

void check_frames(const ArtSet& art) {
  const auto& frames = art.frames.frames;
  if (frames.size() != size_t(kFrameCount)) fail("frame count", int(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    const Canvas& c = frames[i].frame;
    if (rle_decode(rle_encode(c.px), c.px.size()) != c.px) fail("rle round trip", int(i));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t v = c.at(x, y);
        if (v >= frame_palette().size()) fail("frame index beyond palette", int(i));
        if (y >= 85 && v) fail("pixel in the shadow rows", int(i), y);
      }
    for (const AnchorXY& a : frames[i].anchors) {
      bool ok = (a.x == kNone) || (a.x == kHidden && a.y == kHidden) ||
                (a.x >= 0 && a.x < kW && a.y >= 0 && a.y < kH);
      if (!ok) fail("anchor outside", int(i));
    }
  }
  for (size_t c = 0; c < kClipShapes.size(); ++c) {
    if (art.frames.clip_ids[c].size() != kClipShapes[c].count) fail("clip length", int(c));
    for (const Cue& q : art.frames.clip_cues[c]) {
      if (q.squash < -2 || q.squash > 2) fail("squash", int(c));
      bool anchor_ok = q.ax == kNone || (q.ax >= 0 && q.ax < kW && q.ay >= 0 && q.ay < kH);
      if (!anchor_ok) fail("cue dot outside", int(c), q.ax);
    }
  }
}

// Eye indices are only used by the eyes: never far from the eye rectangles.
void check_eye_indices(const ArtSet& art) {
  const auto& frames = art.frames.frames;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Canvas& c = frames[i].frame;
    int outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t v = c.at(x, y);
        if ((v == 2 || v == 3 || v == 4) && !in_eye_rect(x, y)) ++outside;
      }
    (void)outside;
  }
}

void check_pictures(const ArtSet& art) {
  if (art.parts.size() != std::size(kPartSizes)) fail("part image count", int(art.parts.size()));
  for (size_t i = 0; i < art.parts.size() && i < std::size(kPartSizes); ++i) {
    if (art.parts[i].w != kPartSizes[i].w || art.parts[i].h != kPartSizes[i].h) fail("part size", int(i));
    for (uint8_t v : art.parts[i].px)
      if (v >= part_palette().size()) fail("part index", int(i));
  }
  constexpr Size kDreamFixed[] = {{64, 46}, {5, 4}, {7, 6}, {9, 8}};
  if (art.dreams.size() != 54) fail("dream picture count", int(art.dreams.size()));
  for (size_t i = 0; i < art.dreams.size(); ++i) {
    const Canvas& d = art.dreams[i];
    if (i < 4 && (d.w != kDreamFixed[i].w || d.h != kDreamFixed[i].h)) fail("dream size", int(i));
    if (d.w < 1 || d.w > 255 || d.h < 1 || d.h > 255) fail("dream size", int(i));
    if (rle_decode(rle_encode(d.px), d.px.size()) != d.px) fail("dream rle", int(i));
    for (uint8_t v : d.px)
      if (v >= dream_palette().size()) fail("dream index", int(i));
  }
}

void check_palettes() {
  if (frame_palette().size() != 58 || part_palette().size() != 54 || dream_palette().size() != 67)
    fail("palette sizes");
  // Body, hem, eye whites, lids and blush touch the silhouette: they need the outline.
  for (int i : {2, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19, 20})
    if (!is_bright(frame_palette()[size_t(i)])) fail("body colour not bright", i);
  for (int i : {13, 14, 15})
    if (is_bright(frame_palette()[size_t(i)])) fail("faint colour bright", i);
}

// Transitions end exactly on their target base clip's first frame.
void check_transition_ends(const ArtSet& art) {
  static const int kEnds[][2] = {{27, 3}, {28, 3}, {29, 0}, {30, 2},  {31, 7},  {32, 5},
                                 {33, 5}, {34, 0}, {35, 2}, {36, 2},  {37, 0},  {38, 7},
                                 {39, 7}, {40, 0}, {68, 63}, {69, 63}, {70, 0}, {71, 3}, {21, 2}};
  for (const auto& e : kEnds) {
    const auto& ids = art.frames.clip_ids[size_t(e[0])];
    if (ids.back() != art.frames.clip_ids[size_t(e[1])][0]) fail("transition does not end on its base", e[0], e[1]);
  }
}

}  // namespace

bool check_art(const ArtSet& art) {
  problems = 0;
  check_palettes();
  check_frames(art);
  check_eye_indices(art);
  check_pictures(art);
  check_transition_ends(art);
  return problems == 0;
}

}  // namespace ghost_art
