#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "character/view/character_view.h"
#include "character/view/ground_shadow.h"
#include "character/view/view_motion.h"
#include "core/deadline.h"
#include "ui/area.h"
#include "ui/image.h"

namespace vormelind {
namespace {

constexpr uint32_t kMinRenderGapMs = 15;
constexpr uint32_t kGlideStepMs = 13;  // a glide step needs more than this
constexpr uint32_t kLandingMs = 129;   // the landing squash lasts longer than this
constexpr int32_t kMaxGlide = 4;       // sprite pixels a pose may jump and still glide
constexpr uint32_t kStillFrameMs = 1000;  // the renderer's interval while nothing in it moves
constexpr int32_t kShadowReachX = 12;  // sideways offset beyond which no shadow shows
constexpr int32_t kShadowFromLevel = 5;
// The look-ahead's step; no picture comes sooner after the last one anyway.
constexpr uint32_t kProbeStepMs = kMinRenderGapMs;

bool same_step_but_pose(const CharacterAnimator& a, const CharacterAnimator& b) {
  return a.clip() == b.clip() && a.slot() == b.slot() && a.rule() == b.rule() &&
         a.one_shot() == b.one_shot() && a.transition() == b.transition() &&
         a.pending_sound() == b.pending_sound() && a.pending_quirk() == b.pending_quirk();
}

// What a step of the animator shows or starts: a change here is a picture
// or a sound to come.
bool same_step(const CharacterAnimator& a, const CharacterAnimator& b) {
  return a.pose() == b.pose() && same_step_but_pose(a, b);
}

}  // namespace

void CharacterView::tick_scaled(uint32_t now) {
  if (def_ == nullptr || suspended_ || frozen_) return;
  glide(now);
  if (move_held_) {
    if (now - move_held_since_ <= kGlideStepMs) return;
  } else if (!redraw_requested_ && now - last_draw_ms_ < kMinRenderGapMs) {
    return;
  }
  end_drag_effects(now);
  step_beat(now);
  // A coming or going step is drawn at once, its last one too, though it
  // ends the coming or going before the glide is weighed.
  const bool requested = redraw_requested_ || appear_mode_ != AppearMode::None;
  // Kept to tell whether a move this step brings came a glide step ago,
  // while the loop slept.
  const bool may_be_late = now - last_step_ms_ > kGlideStepMs;
  if (may_be_late) before_step_ = animator_;
  const bool changed = animator_.step(now);
  last_step_ms_ = now;
  AnimPose pose;
  if (!take_pose(changed, now, pose)) return;
  bend_for_drag(pose);
  // Drawn now, the move would leave the character where it was (the glide
  // holds it there), only its trail new; drawn with the glide's first step
  // it costs one present less, 14 ms later. A move the loop slept through
  // for that long is drawn so at once.
  bool glide_at_once = move_held_;
  if (!move_held_ && !requested && only_glides(pose, now)) {
    if (may_be_late) {
      before_step_.step(now - kGlideStepMs - 1);
      glide_at_once = before_step_.pose() == animator_.pose();
    }
    if (!glide_at_once) {
      move_held_ = true;
      move_held_since_ = now;
      redraw_requested_ = true;
      return;
    }
  }
  move_held_ = false;
  const auto mood = static_cast<uint8_t>(animator_.mood());
  renderer_.render(pose, mood, now);
  ++pictures_;
  drawn_pose_ = pose;
  drawn_mood_ = mood;
  animator_.situation.dressed = renderer_.drawn_placements() > 0;
  draw_shadow(wanted_shadow_level(pose));
  follow_pose(pose, now);
  if (glide_at_once && (shift_x_ != 0 || shift_y_ != 0)) step_glide(now);
  copy_changed_rects();
}

// A small move of an otherwise unchanged picture, nothing else changing
// with time in it, while no glide runs.
bool CharacterView::only_glides(const AnimPose& pose, uint32_t now) const {
  if (appear_mode_ != AppearMode::None || dragging_ || just_dropped_ || shift_x_ != 0 ||
      shift_y_ != 0) {
    return false;
  }
  if (static_cast<int>(animator_.mood()) != drawn_mood_ ||
      renderer_.frame_interval(now) < kStillFrameMs) {
    return false;
  }
  // The move's trail (the lower body lagging a pixel) comes with it.
  AnimPose moved = drawn_pose_;
  moved.x = pose.x;
  moved.y = pose.y;
  moved.motion_x = pose.motion_x;
  moved.motion_y = pose.motion_y;
  const int32_t dx = pose.x - drawn_pose_.x;
  const int32_t dy = pose.y - drawn_pose_.y;
  return moved == pose && (dx != 0 || dy != 0) && std::abs(dx) <= kMaxGlide &&
         std::abs(dy) <= kMaxGlide;
}

uint32_t CharacterView::next_frame_in(uint32_t now, uint32_t horizon_ms) const {
  if (def_ == nullptr || suspended_ || frozen_ || scale_ <= 0) return kNoFrameDue;
  if (move_held_) return time_until(now, move_held_since_ + kGlideStepMs + 1);
  const uint32_t gap = time_until(now, last_draw_ms_ + kMinRenderGapMs);
  if (redraw_requested_ || appear_mode_ != AppearMode::None || dragging_ || just_dropped_ ||
      drag_lean_x_ != 0 || drag_lean_y_ != 0) {
    return gap;
  }
  uint32_t next = time_until(now, last_draw_ms_ + renderer_.frame_interval(now));
  if (beat_on_) next = std::min(next, next_beat_change_in(now));
  next = std::min(next, next_pose_change_in(now, std::min(next, horizon_ms)));
  if (next != kNoFrameDue) next = std::max(next, gap);
  // The canvas glides back on its own steps, between pictures.
  if (shift_x_ != 0 || shift_y_ != 0) {
    next = std::min(next, time_until(now, last_shift_step_ + kGlideStepMs + 1));
  }
  return next;
}

// A small move alone is drawn with its glide's first step: the loop sleeps
// until then instead of waking for the move itself.
uint32_t CharacterView::next_pose_change_in(uint32_t now, uint32_t horizon_ms) const {
  CharacterAnimator ahead = animator_;
  for (uint32_t t = kProbeStepMs; t <= horizon_ms; t += kProbeStepMs) {
    ahead.step(now + t);
    if (same_step(ahead, animator_)) continue;
    const bool bob = !redraw_requested_ && !beat_on_ && same_step_but_pose(ahead, animator_) &&
                     only_glides(ahead.pose(), now + t);
    return bob ? t + kGlideStepMs + 1 : t;
  }
  return kNoFrameDue;
}

// The beat's phases change a third of a period and one and a half periods
// after it starts.
uint32_t CharacterView::next_beat_change_in(uint32_t now) const {
  const auto elapsed = static_cast<int32_t>(now - beat_start_);
  const int32_t ends[] = {beat_period_ / 3, beat_period_ * 3 / 2};
  for (int32_t end : ends) {
    if (elapsed < end) return static_cast<uint32_t>(end - elapsed);
  }
  return 0;
}

void CharacterView::glide(uint32_t now) {
  if (shift_x_ == 0 && shift_y_ == 0) return;
  if (now - last_shift_step_ <= kGlideStepMs) return;
  step_glide(now);
}

void CharacterView::step_glide(uint32_t now) {
  last_shift_step_ = now;
  shift_x_ = glide_toward_zero(shift_x_);
  shift_y_ = glide_toward_zero(shift_y_);
  place();
}

void CharacterView::end_drag_effects(uint32_t now) {
  if ((drag_lean_x_ != 0 || drag_lean_y_ != 0) &&
      due_reached(now, drag_lean_until_, kDragLeanMs)) {
    drag_lean_x_ = 0;
    drag_lean_y_ = 0;
    redraw_requested_ = true;
  }
  if (just_dropped_ && now - drop_time_ > kLandingMs) {
    just_dropped_ = false;
    redraw_requested_ = true;
  }
}

void CharacterView::step_beat(uint32_t now) {
  if (beat_on_) {
    const auto elapsed = static_cast<int32_t>(now - beat_start_);
    // Not begun yet only when left unstepped for 2^31 ms: long over.
    const int32_t phase = elapsed < 0 ? 2 : vormelind::beat_phase(elapsed, beat_period_);
    if (phase == 2) beat_on_ = false;
    if (phase != beat_phase_) redraw_requested_ = true;
    beat_phase_ = phase;
  }
  animator_.situation.beat = beat_on_;
}

// Decides whether a picture is due and takes the pose for it; the beat sway
// is left out while the character comes or goes.
bool CharacterView::take_pose(bool changed, uint32_t now, AnimPose& pose) {
  if (changed || appear_mode_ != AppearMode::None) {
    redraw_requested_ = false;
    last_draw_ms_ = now;
    pose = animator_.pose();
    if (appear_mode_ != AppearMode::None) {
      animate_appear(now, pose);
      return true;
    }
  } else {
    if (!redraw_requested_ && now - last_draw_ms_ < renderer_.frame_interval(now)) return false;
    redraw_requested_ = false;
    last_draw_ms_ = now;
    pose = animator_.pose();
  }
  sway(pose);
  return true;
}

void CharacterView::animate_appear(uint32_t now, AnimPose& pose) {
  const AppearStep s = appear_step(appear_mode_, now - appear_start_);
  renderer_.set_appear_level(s.level);
  renderer_.set_glints(s.glint_size, s.glint_count);
  pose.y -= s.lift;
  if (s.sets_squash) pose.squash = s.squash;
  if (s.ended) finish_appear(now);
}

// An appearance ends with the mood's first idle clip (a blink), unless a
// one-shot already plays.
void CharacterView::finish_appear(uint32_t now) {
  const bool appearing = appear_mode_ == AppearMode::Appearing;
  appear_mode_ = AppearMode::None;
  visible_ = appearing;
  if (!appearing || def_->moods == nullptr || animator_.one_shot() >= 0) return;
  const MoodRow& row = def_->moods[static_cast<int>(animator_.mood())];
  if (!row.idle_slots.empty()) {
    animator_.play_clip(row.idle_slots[0].clip, now);
  }
}

void CharacterView::sway(AnimPose& pose) const {
  if (!beat_on_ || animator_.rule() >= 0 || animator_.one_shot() >= 0) return;
  pose.x += beat_sway_;
  if (beat_phase_ == 0) {
    pose.y += 1;
    pose.squash += 1;
  }
}

void CharacterView::bend_for_drag(AnimPose& pose) const {
  if (dragging_) {
    pose.squash = -1;
    if (drag_lean_x_ != 0 || drag_lean_y_ != 0) {
      pose.motion_x = drag_lean_x_;
      pose.motion_y = drag_lean_y_;
    }
  } else if (just_dropped_) {
    pose.squash = 1;
  }
  if (def_->traits != nullptr) {
    const int32_t limit = def_->traits->squash_max;
    pose.squash = std::clamp(pose.squash, -limit, limit);
  }
}

int32_t CharacterView::wanted_shadow_level(const AnimPose& pose) const {
  const bool shown = visible_ || appear_mode_ == AppearMode::Appearing;
  if (!shown || shadow_suppressed_ || dragging_ || appear_mode_ == AppearMode::Vanishing) {
    return kNoShadow;
  }
  if (pose.x < -kShadowReachX || pose.x > kShadowReachX) return kNoShadow;
  if (renderer_.finish().appear_level < kShadowFromLevel) return kNoShadow;
  const int32_t mood_dy =
      def_->moods != nullptr ? def_->moods[static_cast<int>(animator_.mood())].dy : 0;
  return std::max(mood_dy - pose.y, 1) - 1;
}

void CharacterView::draw_shadow(int32_t level) {
  if (level == shadow_level_ || shadow_image_ == nullptr) return;
  shadow_level_ = level;
  const ShadowCanvas canvas{shadow_.data(), alpha_plane(shadow_, shadow_pixel_count()),
                            sprite_width(), sprite_height(), scale_};
  const bool has_record = !def_->shadows.empty();
  const ShadowEllipse* first = has_record ? &def_->shadows[0] : nullptr;
  const uint16_t colour = has_record ? def_->shadows.back().colour : 0;
  draw_ground_shadow(canvas, first, level, colour);
  shadow_image_->invalidate();
}

// A small sprite move first keeps the character where it was on screen and
// then lets the canvas glide over; a larger jump moves at once.
void CharacterView::follow_pose(const AnimPose& pose, uint32_t now) {
  if (pose.x != last_pose_x_ || pose.y != last_pose_y_) {
    const int32_t dx = pose.x - last_pose_x_;
    const int32_t dy = pose.y - last_pose_y_;
    last_pose_x_ = pose.x;
    last_pose_y_ = pose.y;
    if (std::abs(dx) <= kMaxGlide && std::abs(dy) <= kMaxGlide) {
      last_shift_step_ = now;
      shift_x_ -= dx * scale_;
      shift_y_ -= dy * scale_;
    } else {
      shift_x_ = 0;
      shift_y_ = 0;
    }
  }
  place();
}

void CharacterView::copy_changed_rects() {
  if (image_ == nullptr) return;
  DirtyRect rects[kMaxRects];
  const int n = renderer_.dirty_rects(rects, kMaxRects);
  uint8_t* alpha = alpha_plane(canvas_, pixel_count());
  for (int i = 0; i < n; ++i) {
    const DirtyRect& r = rects[i];
    renderer_.blit_scaled_alpha(r, scale_, canvas_.data(), alpha, canvas_width_);
    // Relative to the image, which stands at origin + shift.
    image_->invalidate_local_area(ui::Area::from_size(r.x * scale_, r.y * scale_,
                                                      r.width * scale_, r.height * scale_));
  }
  // A glide moves the whole picture a few times a second; only the part
  // with pixels needs drawing again.
  if (n > 0) image_->set_drawn_area(drawn_bounds());
}

ui::Area CharacterView::drawn_bounds() const {
  const std::vector<uint8_t>& alpha = renderer_.alpha();
  const int32_t w = renderer_.width();
  const int32_t h = renderer_.height();
  if (alpha.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
    return ui::Area::from_size(0, 0, canvas_width_, canvas_height_);
  }
  const auto drawn = [](uint8_t a) { return a != 0; };
  ui::Area bounds;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    const uint8_t* end = row + w;
    const uint8_t* first = std::find_if(row, end, drawn);
    if (first == end) continue;
    const uint8_t* last =
        std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), drawn)
            .base();
    bounds = bounds.join(ui::Area{static_cast<int32_t>(first - row), y,
                                  static_cast<int32_t>(last - row) - 1, y});
  }
  return {bounds.x1 * scale_, bounds.y1 * scale_, (bounds.x2 + 1) * scale_ - 1,
          (bounds.y2 + 1) * scale_ - 1};
}

}  // namespace vormelind
