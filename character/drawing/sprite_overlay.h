#pragma once

#include <cstdint>
#include <vector>

#include "character/character_def.h"
#include "character/drawing/cover_image.h"
#include "character/drawing/overlay_image.h"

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
// composes into planes of its own bounding box (definition pixels) and shows
// them, enlarged by the set's scale, in an image of its own.
class SpriteOverlay {
 public:
  // Resets the overlay, binds the set and creates the (hidden) image over a
  // zeroed canvas; false, with nothing created, when the set is refused.
  bool init(OverlayImage* image, const DreamSet* set);
  // Checks the set and decodes the cloud; false leaves the overlay unbound.
  bool bind(const DreamSet* set);

  // Composes `state` (scene or none, cover or none) into the composing planes.
  void compose(const DreamScene* scene, const OverlayState& state, const CoverImage* cover);

  // Without an image (no init ran) neither changes anything. show redraws
  // only the box of pixels that differ from the picture on screen.
  void show(const DreamScene* scene, const OverlayState& state, const CoverImage* cover);
  void hide();
  // Copies box pixels x0..x1, y0..y1 (inclusive) of the on-screen planes
  // into the canvas and invalidates just that part of the image.
  void flush_rect(int x0, int y0, int x1, int y1);

  bool visible() const { return visible_; }
  bool has_image() const { return image_ != nullptr; }
  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  // The composing planes, width() x height(): what compose drew last, until
  // show takes them on screen.
  const std::vector<uint16_t>& colour() const { return colour_; }
  const std::vector<uint8_t>& alpha() const { return alpha_; }
  // The planes of the picture on screen.
  const std::vector<uint16_t>& shown_colour() const { return shown_colour_; }
  const std::vector<uint8_t>& shown_alpha() const { return shown_alpha_; }
  // The canvas: (width * scale) x (height * scale) colour words, then as
  // many alpha bytes.
  int canvas_width() const { return width_ * scale_; }
  int canvas_height() const { return height_ * scale_; }
  const uint16_t* canvas_colour() const { return canvas_.data(); }
  const uint8_t* canvas_alpha() const;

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
  std::vector<uint16_t> shown_colour_;
  std::vector<uint8_t> shown_alpha_;
  std::vector<uint16_t> canvas_;  // RGB565A8 bytes kept in aligned words
  OverlayImage* image_ = nullptr;
  bool visible_ = false;
  bool has_previous_ = false;

  struct Inputs {
    const DreamScene* scene = nullptr;
    OverlayState state;
    const CoverImage* cover = nullptr;
    bool operator==(const Inputs& o) const {
      return scene == o.scene && state.puffs == o.state.puffs && state.base == o.state.base &&
             state.fade == o.state.fade && state.counter == o.state.counter && cover == o.cover;
    }
  };
  Inputs last_;

  bool changed_box(int& x0, int& y0, int& x1, int& y1) const;
};

}  // namespace vormelind
