#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>

#include "art_set.h"
#include "frame_checks.h"
#include "character/ghost/ghost_clip_table.h"
#include "palettes.h"
#include "rle.h"
#include "scripts.h"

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

// Eye colours serve only the eyes and stay inside the two eye rectangles,
// which move with the frame's own face (a body shifted or turned inside the
// picture). Where the code moves the pupils (a slot with a gaze cue, and the
// base clips of the moods that glance) the face keeps within 1 px of its rest
// place, or the renderer would lift pixels that are not a pupil.
constexpr int kGlancingClips[] = {0, 1, 2, 7, 8};

bool in_eye_rect(int x, int y) { return x >= 20 && x <= 43 && y >= 44 && y <= 53; }

void check_eye_indices(const ArtSet& art) {
  const auto& frames = art.frames.frames;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Painted& f = frames[i];
    int outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t v = f.frame.at(x, y);
        bool eye_colour = v == fp::kWhite || v == fp::kGlint || v == fp::kPupil;
        if (eye_colour && !in_eye_rect(x - f.face_dx, y - f.face_dy)) ++outside;
      }
    if (outside) fail("eye colours outside the eye rectangles (frame, pixels)", int(i), outside);
  }
  auto face_at_rest = [&](int id) {
    return std::abs(frames[size_t(id)].face_dx) <= 1 && std::abs(frames[size_t(id)].face_dy) <= 1;
  };
  for (size_t c = 0; c < kClipShapes.size(); ++c) {
    const bool glancing = std::find(std::begin(kGlancingClips), std::end(kGlancingClips), int(c)) !=
                          std::end(kGlancingClips);
    const auto& ids = art.frames.clip_ids[c];
    for (size_t s = 0; s < ids.size(); ++s) {
      const Cue& q = art.frames.clip_cues[c][s];
      if ((glancing || q.gx || q.gy) && !face_at_rest(ids[s])) fail("face moved where the pupils glance (clip, frame)", int(c), int(s));
    }
  }
}

// The renderer dithers away body pixels in the outer columns and top rows.
// Only leaving the picture is meant to use that fade.
constexpr int kEdgeBand = 6;
struct EdgeException {
  int clip, first, last;  // slots
};
constexpr EdgeException kEdgeExceptions[] = {
    {16, 5, 8},    // peekaboo: the mist it leaves through
    {81, 51, 52},  // the tomato is flicked away
};

bool edge_exception(int clip, int slot) {
  for (const EdgeException& e : kEdgeExceptions)
    if (e.clip == clip && slot >= e.first && slot <= e.last) return true;
  return false;
}

// Counts the pixels in the band and keeps the first one found.
int pixels_in_edge_band(const Canvas& shown, int& fx, int& fy) {
  int n = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (shown.at(x, y) && std::min({y, x, kW - 1 - x}) < kEdgeBand && !n++) {
        fx = x;
        fy = y;
      }
  return n;
}

void check_edge_band(const ArtSet& art) {
  for (size_t c = 0; c < kClipShapes.size(); ++c) {
    const auto& ids = art.frames.clip_ids[c];
    const bool sulky = sulky_only_clip(int(c));
    for (size_t s = 0; s < ids.size(); ++s) {
      if (edge_exception(int(c), int(s))) continue;
      Cue cue = art.frames.clip_cues[c][s];
      if (sulky) cue.dx = s8(cue.dx - 4);
      const Canvas shown = as_shown(art.frames.frames[ids[s]].frame, cue, false);
      int x = 0, y = 0;
      if (int n = pixels_in_edge_band(shown, x, y)) {
        std::fprintf(stderr, "ghost_art check: clip %zu frame %zu: %d pixels in the edge band, first at (%d, %d)\n",
                     c, s, n, x, y);
        ++problems;
      }
    }
  }
}

// Frames that mean to be cut by the picture's edge (a ghost or a prop on its
// way out) and frames that mean to show a speck.
struct ClipSlots {
  int clip, first, last;
};
constexpr std::array kMeantCuts{
    ClipSlots{81, 51, 52},  // the tomato is flicked away
};
constexpr std::array<ClipSlots, 0> kMeantSpecks{};
constexpr int kSpeckPixels = 2;

bool listed(std::span<const ClipSlots> list, int clip, int slot) {
  for (const ClipSlots& l : list)
    if (l.clip == clip && slot >= l.first && slot <= l.last) return true;
  return false;
}

void check_cuts_and_specks(const ArtSet& art) {
  for (size_t c = 0; c < kClipShapes.size(); ++c) {
    const auto& ids = art.frames.clip_ids[c];
    for (size_t s = 0; s < ids.size(); ++s) {
      Cue cue = art.frames.clip_cues[c][s];
      if (sulky_only_clip(int(c))) cue.dx = s8(cue.dx - 4);
      const Canvas shown = as_shown(art.frames.frames[ids[s]].frame, cue, true);
      const int cut = pixels_on_edge(shown);
      if (cut && !listed(kMeantCuts, int(c), int(s))) {
        std::fprintf(stderr, "ghost_art check: clip %zu frame %zu: cut at the picture's edge (%d pixels)\n", c, s, cut);
        ++problems;
      }
      if (listed(kMeantSpecks, int(c), int(s))) continue;
      for (const Island& i : small_islands(shown, kSpeckPixels)) {
        std::fprintf(stderr, "ghost_art check: clip %zu frame %zu: a %d-pixel speck at (%d, %d)\n", c, s, i.pixels,
                     i.x, i.y);
        ++problems;
      }
    }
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

struct Box {
  int left = kW, top = kH, right = -1, bottom = -1;
};

Box opaque_box(const Canvas& c, int dx, int dy) {
  Box b;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (c.at(x, y)) {
        b.left = std::min(b.left, x + dx);
        b.right = std::max(b.right, x + dx);
        b.top = std::min(b.top, y + dy);
        b.bottom = std::max(b.bottom, y + dy);
      }
  return b;
}

// Transitions start where their source base stands (the new mood's offset
// applies at once; the cue counters it): the outline may differ by a few pixels.
void check_transition_starts(const ArtSet& art) {
  struct Mood {
    int base, dx, dy;
  };
  constexpr Mood kAwake{0, 0, 0}, kHappy{2, 0, 0}, kTired{3, 0, 2}, kSulky{5, -4, 0},
      kWaiting{7, 0, 0}, kAsleep{63, 0, 0};
  struct Transition {
    int clip;
    Mood from, to;
  };
  // "Any" sources are checked from the awake base.
  const Transition kTransitions[] = {
      {27, kAwake, kTired},   {28, kSulky, kTired},   {29, kTired, kAwake},  {30, kTired, kHappy},
      {31, kTired, kWaiting}, {32, kAwake, kSulky},   {33, kTired, kSulky},  {34, kSulky, kAwake},
      {35, kSulky, kHappy},   {36, kAwake, kHappy},   {37, kHappy, kAwake},  {38, kAwake, kWaiting},
      {39, kSulky, kWaiting}, {40, kWaiting, kAwake}, {68, kAwake, kAsleep}, {69, kTired, kAsleep},
      {70, kAsleep, kAwake},  {71, kAsleep, kTired}};
  constexpr int kNear = 3;
  const auto& frames = art.frames.frames;
  for (const Transition& t : kTransitions) {
    const Canvas& source = frames[art.frames.clip_ids[size_t(t.from.base)][0]].frame;
    const Cue& cue = art.frames.clip_cues[size_t(t.clip)][0];
    const Canvas first = as_shown(frames[art.frames.clip_ids[size_t(t.clip)][0]].frame, cue, false);
    Box a = opaque_box(source, t.from.dx, t.from.dy), b = opaque_box(first, t.to.dx, t.to.dy);
    int off = std::max({std::abs(a.left - b.left), std::abs(a.right - b.right), std::abs(a.top - b.top),
                        std::abs(a.bottom - b.bottom)});
    if (off > kNear) fail("transition starts away from its source base (clip, pixels)", t.clip, off);
  }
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
  check_edge_band(art);
  check_cuts_and_specks(art);
  check_transition_starts(art);
  check_pictures(art);
  check_transition_ends(art);
  return problems == 0;
}

}  // namespace ghost_art
