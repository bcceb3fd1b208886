#pragma once

#include <cstdint>
#include <vector>

#include "character/character_def.h"
#include "character/cover_image.h"

namespace vormelind {

// One moment of a dream picture (see dream_frame_at).
struct OverlayState {
  uint8_t puffs = 0;     // how many puffs to draw, in table order
  uint8_t base = 0;      // non-zero: draw the cloud
  uint8_t fade = 0;      // 0 none, 1..3 quarters from the key colour, 4+ full
  uint16_t counter = 0;  // scene step; picture = frames[counter mod count]
};

// The dream picture above the character: a thought cloud with its puffs and
// an animated scene showing through the cloud's key-coloured inside. It
// composes into planes of its own bounding box (definition pixels).
class SpriteOverlay {
 public:
  // Checks the set and decodes the cloud; false leaves the overlay unbound.
  bool bind(const DreamSet* set);

  // Composes `state` (scene or none, cover or none) into the planes.
  void compose(const DreamScene* scene, const OverlayState& state, const CoverImage* cover);

  // Shown through the UI toolkit's image object; without one (no init ran)
  // neither changes anything.
  void show(const DreamScene* scene, const OverlayState& state, const CoverImage* cover);
  void hide();

  bool visible() const { return visible_; }
  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  // The last composed planes, width() x height().
  const std::vector<uint16_t>& colour() const { return colour_; }
  const std::vector<uint8_t>& alpha() const { return alpha_; }

 private:
  void clear_planes();
  void put(int x, int y, uint16_t colour);
  void draw_indices(const uint8_t* indices, int w, int h, int at_x, int at_y);
  bool key_at(int cx, int cy) const;
  void draw_scene(const DreamScene& scene, const OverlayState& state);
  void draw_cover(const DreamScene& scene, const CoverImage& cover, uint8_t fade);
  uint16_t faded(uint16_t colour, uint8_t fade) const;

  const DreamSet* set_ = nullptr;
  int scale_ = 0;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  int cloud_w_ = 0;
  int cloud_h_ = 0;
  std::vector<uint8_t> cloud_;
  std::vector<uint8_t> scratch_;
  std::vector<uint16_t> colour_;
  std::vector<uint8_t> alpha_;
  bool has_image_ = false;  // the toolkit's image object; none yet
  bool visible_ = false;
};

}  // namespace vormelind
