/*
 * Puts a character on screen as two images, the figure and its ground shadow, each backed by a
 * canvas this view owns. create sizes the canvases and hooks them to the images, and tick does
 * nothing until a positive scale is set. The setters in between mostly record state and then ask
 * for drawing, either through redraw_requested_ or by moving last_draw_ms_ into the past. Pointer
 * positions are converted from screen to sprite pixels with the same origin and scale.
 */
#include "character/view/character_view.h"

#include <cstdlib>

#include "character/view/ground_shadow.h"
#include "ui/image.h"
#include "ui/object.h"

namespace vormelind {
namespace {

constexpr int32_t kDefaultWidth = 64;
constexpr int32_t kDefaultHeight = 96;
// Setters subtract this from the current time so that the last draw looks a second old. Early
// times wrap around, but a later 32-bit unsigned difference still comes out right.
constexpr uint32_t kForceDrawAgoMs = 1000;
constexpr int32_t kFullyShown = 8;
constexpr int32_t kGlintCount = 3;

// The lean opposes the movement, so the body trails behind: a dx of 12 gives -1.
int32_t lean_from(int32_t d) { return d > 0 ? -1 : (d < 0 ? 1 : 0); }

}  // namespace

// The alpha bytes start right after the colour words. The offset counts 16-bit words, so pixels
// must be the same count the canvas was sized for.
const uint8_t* CharacterView::alpha_plane(const Canvas& c, size_t pixels) {
  return reinterpret_cast<const uint8_t*>(c.data() + pixels);
}

uint8_t* CharacterView::alpha_plane(Canvas& c, size_t pixels) {
  return reinterpret_cast<uint8_t*>(c.data() + pixels);
}

// Three bytes a pixel, kept in 16-bit words so that the colour plane is
// aligned; the memory is reused when large enough.
void CharacterView::size_canvas(Canvas& c, size_t pixels) {
  // The alpha bytes are rounded up to whole words: 5 pixels need 15 bytes and get 5 + 3 words, or
  // 16 bytes.
  const size_t words = pixels + (pixels + 1) / 2;
  if (c.size() < words) c.resize(words);
  std::fill(c.begin(), c.end(), uint16_t{0});
}

// Stores a pointer into the canvas, so it must run after size_canvas, whose resize can move the
// memory. The stride covers the colour plane only, at two bytes a pixel, while data_size counts
// both planes.
void CharacterView::describe(ui::ImageDescriptor& d, const Canvas& c, int32_t w, int32_t h) {
  d.format = ui::ColorFormat::Rgb565A8;
  d.width = w;
  d.height = h;
  d.stride = 2 * w;
  d.data = reinterpret_cast<const uint8_t*>(c.data());
  d.data_size = static_cast<size_t>(w) * h * 3;
}

size_t CharacterView::shadow_pixel_count() const {
  return static_cast<size_t>(canvas_width_) * kShadowRows * scale_;
}

int32_t CharacterView::sprite_width() const { return def_ != nullptr ? def_->width : kDefaultWidth; }

int32_t CharacterView::sprite_height() const {
  return def_ != nullptr ? def_->height : kDefaultHeight;
}

void CharacterView::set_character(const CharacterDef* def, uint32_t now_ms) {
  def_ = def;
  renderer_.bind(def);
  animator_.bind(def, now_ms);
  last_draw_ms_ = now_ms - kForceDrawAgoMs;
  redraw_requested_ = true;
}

// The canvas sizes come from the character bound at this moment, or from the 64 x 96 default
// without one. Scale and canvas width must be set before the pixel counts are taken, since
// shadow_pixel_count reads both.
bool CharacterView::create(ui::Object& parent, int32_t x, int32_t y, int32_t scale) {
  const int32_t w = sprite_width();
  const int32_t h = sprite_height();
  scale_ = scale;
  origin_x_ = x;
  origin_y_ = y;
  canvas_width_ = scale * w;
  canvas_height_ = scale * h;
  size_canvas(canvas_, pixel_count());
  size_canvas(shadow_, shadow_pixel_count());
  shadow_level_ = -1;
  renderer_.set_alpha_mode(true);
  renderer_.set_picture_shadow(false);  // the shadow canvas replaces it

  describe(shadow_descriptor_, shadow_, canvas_width_, kShadowRows * scale);
  shadow_image_ = ui::Image::create(parent);
  shadow_image_->set_source(&shadow_descriptor_);
  // Lines the bottom edge of the shadow strip up with the bottom edge of the figure's canvas.
  shadow_image_->set_pos(x, y + scale * h - kShadowRows * scale);
  shadow_image_->remove_flag(ui::ObjectFlag::Clickable);

  describe(image_descriptor_, canvas_, canvas_width_, canvas_height_);
  image_ = ui::Image::create(parent);
  image_->set_source(&image_descriptor_);
  image_->set_pos(x, y);
  image_->add_flag(ui::ObjectFlag::Clickable);
  image_->remove_flag(ui::ObjectFlag::Scrollable);

  shift_x_ = 0;
  shift_y_ = 0;
  redraw_requested_ = true;
  return true;
}

void CharacterView::tick(uint32_t now_ms) {
  if (scale_ > 0) tick_scaled(now_ms);
}

// Switches at once: a running appear or vanish is cancelled and its glints are removed.
void CharacterView::set_visible(bool visible) {
  visible_ = visible;
  appear_mode_ = AppearMode::None;
  renderer_.set_appear_level(visible ? kFullyShown : 0);
  renderer_.set_glints(0, kGlintCount);
  redraw_requested_ = true;
}

void CharacterView::start_appear(uint32_t now_ms) {
  appear_mode_ = AppearMode::Appearing;
  appear_start_ = now_ms;
  visible_ = true;
  redraw_requested_ = true;
}

// visible_ is left alone here, unlike in start_appear, which sets it straight away.
void CharacterView::start_vanish(uint32_t now_ms) {
  appear_mode_ = AppearMode::Vanishing;
  appear_start_ = now_ms;
  redraw_requested_ = true;
}

uint16_t CharacterView::set_props(const WeatherOutfit& outfit, uint32_t now_ms) {
  renderer_.set_props(outfit, now_ms);
  last_draw_ms_ = now_ms - kForceDrawAgoMs;
  animator_.situation.set_a = outfit.props;
  return outfit.props;
}

void CharacterView::set_status_icons(uint16_t bits, uint32_t now_ms) {
  // Unchanged bits return early, so repeated calls don't keep forcing draws.
  if (bits == renderer_.status_bits()) return;
  renderer_.set_status_bits(bits);
  last_draw_ms_ = now_ms - kForceDrawAgoMs;
}

// Before create has set a scale, the definition's display scale stands in. The result can be 0, so
// look_at and sprite_point rule out a missing definition and a zero display scale before dividing.
int32_t CharacterView::point_factor() const {
  return scale_ > 0 ? scale_ : (def_ != nullptr ? def_->display_scale : 0);
}

void CharacterView::look_at(int32_t x, int32_t y, uint32_t now_ms) {
  if (def_ == nullptr || def_->display_scale == 0) return;
  const int32_t f = point_factor();
  const AnimPose& pose = animator_.pose();
  // Subtracting the pose makes the target relative to the body as drawn: origin 100, factor 3, x
  // 130 and pose x 2 give 30 / 3 - 2 = 8. Points outside the sprite are allowed.
  animator_.look_at((x - origin_x_) / f - pose.x, (y - origin_y_) / f - pose.y, now_ms);
}

bool CharacterView::sprite_point(int32_t x, int32_t y, SpritePoint& out) const {
  if (def_ == nullptr || def_->display_scale == 0) return false;
  // Must come before the division, which truncates towards zero: 2 pixels left of the origin at
  // factor 3 would give 0 and count as inside.
  if (x < origin_x_ || y < origin_y_) return false;
  const int32_t f = point_factor();
  const int32_t sx = (x - origin_x_) / f;
  const int32_t sy = (y - origin_y_) / f;
  if (sx >= def_->width || sy >= def_->height) return false;
  const AnimPose& pose = animator_.pose();
  // Can be negative although the point lies on the canvas: column 0 with a pose x of 2 gives -2.
  out = {sx - pose.x, sy - pose.y};
  return true;
}

void CharacterView::start_fireworks(uint32_t now_ms) {
  renderer_.start_fireworks(now_ms);
  last_draw_ms_ = now_ms - kForceDrawAgoMs;
}

void CharacterView::set_drag(bool dragging, int32_t dx, int32_t dy, uint32_t now_ms) {
  // Handled before the early return below, so letting go without movement still counts as a drop.
  if (dragging_ && !dragging) {
    just_dropped_ = true;
    drop_time_ = now_ms;
  }
  if (dragging_ != dragging) redraw_requested_ = true;
  dragging_ = dragging;
  // A still pointer keeps the last lean, which runs until drag_lean_until_. Each real movement
  // extends that time.
  if (dx == 0 && dy == 0) return;
  const int32_t lean_x = lean_from(dx);
  const int32_t lean_y = lean_from(dy);
  if (lean_x != drag_lean_x_ || lean_y != drag_lean_y_) redraw_requested_ = true;
  drag_lean_x_ = lean_x;
  drag_lean_y_ = lean_y;
  drag_lean_until_ = now_ms + kDragLeanMs;
}

void CharacterView::beat(int32_t period_ms, uint32_t now_ms) {
  // Changes sides on every beat: a sway of 1 becomes -1, then 1 again.
  beat_sway_ = -beat_sway_;
  beat_start_ = now_ms;
  beat_period_ = period_ms;
  beat_on_ = true;
  redraw_requested_ = true;
}

void CharacterView::set_shadow_suppressed(bool suppressed) {
  if (suppressed != shadow_suppressed_) redraw_requested_ = true;
  shadow_suppressed_ = suppressed;
}

// A leftover shift counts as motion even when nothing is dragged or held.
bool CharacterView::is_animating() const {
  return appear_mode_ != AppearMode::None || dragging_ || move_held_ || shift_x_ != 0 ||
         shift_y_ != 0;
}

// The shadow follows the character sideways but stays on the ground.
void CharacterView::place() {
  if (image_ == nullptr) return;
  image_->set_pos(origin_x_ + shift_x_, origin_y_ + shift_y_);
  // The pose is in sprite pixels and is scaled to the screen here. The figure's image doesn't need
  // it, as its pose offset lies within the canvas.
  shadow_image_->set_pos(origin_x_ + shift_x_ + scale_ * last_pose_x_,
                         origin_y_ + scale_ * (sprite_height() - kShadowRows));
}

}  // namespace vormelind
