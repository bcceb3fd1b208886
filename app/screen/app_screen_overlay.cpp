// The status overlay: the assistant row, the focus panel and the timer
// badge, stacked upwards from under the character's feet.
#include "app/app_steps.h"

#include "app/screen/screen_grid.h"
#include "app/screen/status_overlay.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/text_layout.h"

namespace vormelind {

// Compares a key of all the visible inputs with the last one and returns early if nothing changed.
// Otherwise it stacks the parts upwards, so the order of the calls is the order on screen: the
// assistant row lowest, then the focus panel or the badge.
void App::Steps::refresh_overlay(App& app, uint32_t now_ms) {
  if (app.home_ == nullptr) return;
  const bool below = app.bubble_shown_ && app.bubble_below_;
  const bool focus_shown = !app.focus_panel_->has_flag(ui::ObjectFlag::Hidden);
  const bool row_shown = !app.assistant_row_->has_flag(ui::ObjectFlag::Hidden);

  std::string badge;
  // The badge gives way to a bubble below the character and to the focus panel, so panel and badge
  // never show together.
  if (app.timer_.state != TimerState::Idle && !below && !focus_shown) {
    badge = badge_text(app.timer_.state, app.timer_.phase, app.timer_.remaining_ms(now_ms),
                       app.settings_.language == "en");
  }
  std::string key = overlay_key(focus_shown, below, row_shown, app.row_content_, badge,
                                &app.focus_label_->text());
  if (key == app.overlay_key_) return;
  app.overlay_key_ = std::move(key);

  // The ground shadow would show through under a badge stack.
  app.view_.set_shadow_suppressed(!below && row_shown && (focus_shown || !badge.empty()));

  const int32_t s = app.pixel_scale_;
  const ui::Font& font = font_for_scale(s);
  const int32_t centre = app.char_x_ + 32 * s;
  // Plain names, not a structured binding: clang 14 lets no lambda capture one.
  const int32_t left = app.bubble_area_[0];
  const int32_t right = app.bubble_area_[2];
  int32_t stack_y = app.char_y_ + kOverlayStackCells * s;
  // Each call moves stack_y up by the object's height, so the next object ends where this one
  // begins. With the line at 276, a 36 px row sits at 240 and the next panel ends at 240.
  auto stack = [&](ui::Object& object, int32_t width, int32_t height) {
    stack_y -= height;
    object.set_pos(place_on_grid(centre, width, left, right, app.char_x_, s), stack_y);
  };
  // Sizes the panel from the label's present text, so the text must be set before the call.
  auto layout_overlay_panel = [&](ui::Object& panel, ui::Label& label) {
    const OverlayPanel size =
        overlay_panel(ui::text_width(font, label.text()), font.line_height, s);
    label.set_long_mode(size.dots ? ui::LongMode::Dots : ui::LongMode::Clip);
    layout_pixel_frame(panel, size.width, size.height, s);
    label.set_size(size.text_width, font.line_height);
    // The added 1 puts an odd spare pixel above the text: a 29 px line in a 36 px panel gets 4 px
    // above and 3 below.
    label.set_pos((size.width - size.text_width) / 2,
                  (size.height - font.line_height + 1) / 2);
    stack(panel, size.width, size.height);
  };

  if (row_shown) {
    // The row's layout has to be up to date before its width and height are read for stacking.
    app.assistant_row_->update_layout();
    if (below) {
      // Parked off screen, not hidden: the Hidden flag is what this method reads to learn whether
      // the row is wanted, so it must stay untouched. The focus panel is treated the same way.
      app.assistant_row_->set_pos(0, kOffscreenY);
    } else {
      stack(*app.assistant_row_, app.assistant_row_->width(), app.assistant_row_->height());
    }
  }
  if (focus_shown) {
    if (below) {
      app.focus_panel_->set_pos(0, kOffscreenY);
    } else {
      layout_overlay_panel(*app.focus_panel_, *app.focus_label_);
    }
  }
  if (!badge.empty()) {
    app.badge_label_->set_text(badge);
    layout_overlay_panel(*app.badge_panel_, *app.badge_label_);
    app.badge_panel_->remove_flag(ui::ObjectFlag::Hidden);
  } else if (!app.badge_panel_->has_flag(ui::ObjectFlag::Hidden)) {
    app.badge_panel_->add_flag(ui::ObjectFlag::Hidden);
  }
}

}  // namespace vormelind
