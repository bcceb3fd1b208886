// The status overlay: the assistant row, the focus panel and the timer
// badge, stacked upwards from under the character's feet.
#include "app/app.h"

#include "app/screen_grid.h"
#include "app/status_overlay.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/text_layout.h"

namespace vormelind {

// Stacks the assistant row, the focus panel and the timer badge upwards from one base line, and
// does nothing before home_ exists. The state that matters is first folded into a key, and an
// unchanged key ends the call before any layout. The order of the three blocks is the order on
// screen, since each visible object moves stack_y up for the next. A bubble below the character
// clears the whole stack, and a shown focus panel leaves no badge.
void App::refresh_overlay(uint32_t now_ms) {
  if (home_ == nullptr) return;
  const bool below = bubble_shown_ && bubble_below_;
  const bool focus_shown = !focus_panel_->has_flag(ui::ObjectFlag::Hidden);
  const bool row_shown = !assistant_row_->has_flag(ui::ObjectFlag::Hidden);

  std::string badge;
  if (timer_.state != TimerState::Idle && !below && !focus_shown) {
    badge = badge_text(timer_.state, timer_.phase, timer_.remaining_ms(now_ms),
                       settings_.language == "en");
  }
  std::string key =
      overlay_key(focus_shown, below, row_shown, row_content_, badge, &focus_label_->text());
  if (key == overlay_key_) return;
  overlay_key_ = std::move(key);

  // The ground shadow would show through under a badge stack.
  view_.set_shadow_suppressed(!below && row_shown && (focus_shown || !badge.empty()));

  const int32_t s = pixel_scale_;
  const ui::Font& font = font_for_scale(s);
  const int32_t centre = char_x_ + 32 * s;
  const auto [left, top, right, bottom] = bubble_area_;
  int32_t stack_y = char_y_ + kOverlayStackCells * s;
  auto stack = [&](ui::Object& object, int32_t width, int32_t height) {
    // stack_y is lowered first because set_pos takes the top edge: from 200, a row 20 high sits at
    // 180 and a panel 24 high above it at 156.
    stack_y -= height;
    object.set_pos(place_on_grid(centre, width, left, right, char_x_, s), stack_y);
  };
  auto layout_overlay_panel = [&](ui::Object& panel, ui::Label& label) {
    const OverlayPanel size =
        overlay_panel(ui::text_width(font, label.text()), font.line_height, s);
    label.set_long_mode(size.dots ? ui::LongMode::Dots : ui::LongMode::Clip);
    layout_pixel_frame(panel, size.width, size.height, s);
    label.set_size(size.text_width, font.line_height);
    label.set_pos((size.width - size.text_width) / 2,
                  (size.height - font.line_height + 1) / 2);
    stack(panel, size.width, size.height);
  };

  if (row_shown) {
    // The layout is brought up to date first because the row's width and height are read below.
    assistant_row_->update_layout();
    if (below) {
      // The row is moved away, not hidden: its Hidden flag is what row_shown reads on the next
      // call, so hiding it here would lose the wish to show it.
      assistant_row_->set_pos(0, kOffscreenY);
    } else {
      stack(*assistant_row_, assistant_row_->width(), assistant_row_->height());
    }
  }
  if (focus_shown) {
    if (below) {
      focus_panel_->set_pos(0, kOffscreenY);
    } else {
      layout_overlay_panel(*focus_panel_, *focus_label_);
    }
  }
  if (!badge.empty()) {
    badge_label_->set_text(badge);
    layout_overlay_panel(*badge_panel_, *badge_label_);
    badge_panel_->remove_flag(ui::ObjectFlag::Hidden);
  } else if (!badge_panel_->has_flag(ui::ObjectFlag::Hidden)) {
    badge_panel_->add_flag(ui::ObjectFlag::Hidden);
  }
}

}  // namespace vormelind
