#pragma once

#include <cstdint>
#include <vector>

#include "character/character_def.h"
#include "character/drawing/character_renderer.h"
#include "character/motion/anim_pose.h"
#include "character/motion/character_animator.h"
#include "character/view/appear_timeline.h"
#include "core/weather_outfit.h"
#include "ui/area.h"
#include "ui/image_descriptor.h"

namespace ui {
class Image;
class Object;
}  // namespace ui

namespace vormelind {

// A point of the character's own picture, in sprite pixels relative to the
// current pose.
struct SpritePoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The living character on the screen: it steps the animator, bends the pose
// for appearing, vanishing, dragging, the music beat and landing, renders,
// draws the ground shadow, glides the canvas over one-pixel sprite moves and
// copies only the changed rectangles, enlarged by the pixel scale, into an
// RGB565A8 image of the UI toolkit. Main thread only.
class CharacterView {
 public:
  static constexpr int kMaxRects = 30;

  CharacterView() = default;
  ~CharacterView() = default;
  CharacterView(const CharacterView&) = delete;
  CharacterView& operator=(const CharacterView&) = delete;

  void set_character(const CharacterDef* def, uint32_t now_ms);
  // The shadow image and above it the character image under parent, the
  // canvas's top left at (x, y). The images belong to the parent.
  bool create(ui::Object& parent, int32_t x, int32_t y, int32_t scale);
  void tick(uint32_t now_ms);

  void set_visible(bool visible);
  void set_visible(bool visible, uint32_t /*now_ms*/) { set_visible(visible); }
  void start_appear(uint32_t now_ms);
  void start_vanish(uint32_t now_ms);
  uint16_t set_props(const WeatherOutfit& outfit, uint32_t now_ms);
  void set_status_icons(uint16_t bits, uint32_t now_ms);
  void look_at(int32_t x, int32_t y, uint32_t now_ms);
  // The sprite point under (x, y) of the parent, when one is.
  bool sprite_point(int32_t x, int32_t y, SpritePoint& out) const;
  void start_fireworks(uint32_t now_ms);
  void set_drag(bool dragging, int32_t dx, int32_t dy, uint32_t now_ms);
  void beat(int32_t period_ms, uint32_t now_ms);
  void set_frozen(bool frozen) { frozen_ = frozen; }
  void set_suspended(bool suspended) { suspended_ = suspended; }
  void set_shadow_suppressed(bool suppressed);
  bool is_animating() const;
  // Milliseconds until the picture may change without input: 0 when a
  // picture is due now, kNoFrameDue while the view draws nothing or nothing
  // changes within horizon_ms. Steps a copy of the animator ahead, so the
  // answer holds until the App or the user changes something.
  static constexpr uint32_t kNoFrameDue = UINT32_MAX;
  uint32_t next_frame_in(uint32_t now_ms, uint32_t horizon_ms) const;

  CharacterAnimator& animator() { return animator_; }
  const CharacterAnimator& animator() const { return animator_; }
  CharacterRenderer& renderer() { return renderer_; }
  const CharacterRenderer& renderer() const { return renderer_; }
  const CharacterDef* def() const { return def_; }

  // State the App and the shell read and set.
  AppearMode appear_mode() const { return appear_mode_; }
  bool visible() const { return visible_; }
  bool frozen() const { return frozen_; }
  bool suspended() const { return suspended_; }
  bool created() const { return image_ != nullptr; }
  bool dragging() const { return dragging_; }
  bool just_dropped() const { return just_dropped_; }
  int32_t drag_lean_x() const { return drag_lean_x_; }
  int32_t drag_lean_y() const { return drag_lean_y_; }
  bool beat_on() const { return beat_on_; }
  int32_t beat_sway() const { return beat_sway_; }
  int32_t beat_period() const { return beat_period_; }
  int32_t beat_phase() const { return beat_phase_; }
  uint32_t beat_start() const { return beat_start_; }
  bool redraw_requested() const { return redraw_requested_; }
  void request_redraw() { redraw_requested_ = true; }
  uint32_t last_draw_ms() const { return last_draw_ms_; }
  // Pictures drawn since the view was made.
  uint32_t pictures() const { return pictures_; }
  void set_last_draw_ms(uint32_t ms) { last_draw_ms_ = ms; }
  int32_t shift_x() const { return shift_x_; }
  int32_t shift_y() const { return shift_y_; }
  int32_t last_pose_x() const { return last_pose_x_; }
  int32_t last_pose_y() const { return last_pose_y_; }
  int32_t shadow_level() const { return shadow_level_; }
  int32_t scale() const { return scale_; }
  int32_t origin_x() const { return origin_x_; }
  int32_t origin_y() const { return origin_y_; }
  int32_t canvas_width() const { return canvas_width_; }
  int32_t canvas_height() const { return canvas_height_; }
  ui::Image* image() const { return image_; }
  ui::Image* shadow_image() const { return shadow_image_; }
  // The canvases' planes (row length canvas_width()).
  const uint16_t* canvas_colour() const { return canvas_.data(); }
  const uint8_t* canvas_alpha() const { return alpha_plane(canvas_, pixel_count()); }
  const uint16_t* shadow_colour() const { return shadow_.data(); }
  const uint8_t* shadow_alpha() const { return alpha_plane(shadow_, shadow_pixel_count()); }


 private:
  uint32_t next_pose_change_in(uint32_t now_ms, uint32_t horizon_ms) const;
  uint32_t next_beat_change_in(uint32_t now_ms) const;
  // RGB565A8 data: the colour plane, then the alpha plane.
  using Canvas = std::vector<uint16_t>;
  static const uint8_t* alpha_plane(const Canvas& c, size_t pixels);
  static uint8_t* alpha_plane(Canvas& c, size_t pixels);
  static void size_canvas(Canvas& c, size_t pixels);
  static void describe(ui::ImageDescriptor& d, const Canvas& c, int32_t w, int32_t h);

  size_t pixel_count() const { return static_cast<size_t>(canvas_width_) * canvas_height_; }
  size_t shadow_pixel_count() const;
  int32_t sprite_width() const;
  int32_t sprite_height() const;
  int32_t point_factor() const;

  void tick_scaled(uint32_t now);
  bool only_glides(const AnimPose& pose, uint32_t now) const;
  void glide(uint32_t now);
  void step_glide(uint32_t now);
  void end_drag_effects(uint32_t now);
  void step_beat(uint32_t now);
  bool take_pose(bool changed, uint32_t now, AnimPose& pose);
  void animate_appear(uint32_t now, AnimPose& pose);
  void finish_appear(uint32_t now);
  void sway(AnimPose& pose) const;
  void bend_for_drag(AnimPose& pose) const;
  int32_t wanted_shadow_level(const AnimPose& pose) const;
  void draw_shadow(int32_t level);
  void follow_pose(const AnimPose& pose, uint32_t now);
  void copy_changed_rects();
  // The part of the scaled picture with pixels in it, from the renderer's
  // alpha; the whole picture where it has none.
  ui::Area drawn_bounds() const;
  void place();

  int32_t scale_ = 0;
  ui::Image* shadow_image_ = nullptr;
  ui::ImageDescriptor shadow_descriptor_{};
  Canvas canvas_;
  Canvas shadow_;
  int32_t shadow_level_ = -1;
  AppearMode appear_mode_ = AppearMode::None;
  uint32_t appear_start_ = 0;
  bool visible_ = true;
  bool dragging_ = false;
  int32_t drag_lean_x_ = 0;
  int32_t drag_lean_y_ = 0;
  static constexpr uint32_t kDragLeanMs = 120;
  uint32_t drag_lean_until_ = 0;
  uint32_t drop_time_ = 0;
  bool just_dropped_ = false;
  bool beat_on_ = false;
  int32_t beat_sway_ = 1;
  int32_t beat_period_ = 500;
  int32_t beat_phase_ = -1;
  uint32_t beat_start_ = 0;
  bool frozen_ = false;
  bool shadow_suppressed_ = false;
  bool redraw_requested_ = false;
  int32_t last_pose_x_ = 0;
  int32_t last_pose_y_ = 0;
  int32_t shift_x_ = 0;
  int32_t shift_y_ = 0;
  uint32_t last_shift_step_ = 0;
  // A small move waits for its glide's first step, drawn with it.
  bool move_held_ = false;
  uint32_t move_held_since_ = 0;
  uint32_t last_step_ms_ = 0;
  CharacterAnimator before_step_;  // the animator before its last step
  AnimPose drawn_pose_{};
  int drawn_mood_ = -1;  // none drawn yet
  CharacterAnimator animator_;
  CharacterRenderer renderer_;
  ui::Image* image_ = nullptr;
  ui::ImageDescriptor image_descriptor_{};
  int32_t canvas_width_ = 0;
  int32_t canvas_height_ = 0;
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
  bool suspended_ = false;
  uint32_t last_draw_ms_ = 0;
  uint32_t pictures_ = 0;
  const CharacterDef* def_ = nullptr;
};

}  // namespace vormelind
