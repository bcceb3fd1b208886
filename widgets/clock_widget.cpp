/*
 * Draws the clock tile and redraws it when one of its sources has changed. create builds the
 * labels once for the given size, with a temperature row only when the options ask for one, and
 * then runs the first update. update compares the change counters of the time and weather sources
 * with those of the last drawing; on a difference it passes a fresh ClockFace to draw, which sets
 * the texts and then lets place arrange them.
 */
#include "widgets/clock_widget.h"

#include "core/time_source.h"
#include "core/weather_source.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "widgets/clock_content.h"
#include "widgets/tile_kit.h"
#include "widgets/weather_icon.h"

namespace vormelind {
namespace {

constexpr int32_t kIconScale = 2;
constexpr int32_t kSidePaddingPx = 14;

class ClockWidget final : public Widget {
 public:
  ~ClockWidget() override { free_icon_canvas(icon_); }

  void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
              const char* settings_json) override {
    context_ = context;
    size_ = size;
    options_ = parse_clock_options(settings_json);
    const WidgetTheme& theme = context_.theme;
    root_ = tile_root(parent);
    if (size_ == WidgetSize::Full) {
      time_ = tile_label(*root_, &ui::kFontDigits60, theme.text, "--:--");
      time_->align(ui::Align::Center, 0, -30);
      date_ = tile_label(*root_, &ui::kFontText29, theme.accent);
      date_->set_text_align(ui::TextAlign::Center);
    } else {
      set_tile_panel(*root_, theme);
      root_->set_padding(kSidePaddingPx, kSidePaddingPx, 0, 0);
      time_ = tile_label(*root_, &ui::kFontDigits30, theme.text, "--:--");
      time_->align(ui::Align::LeftMid, 0, 2);
      date_ = tile_label(*root_, &ui::kFontText29, theme.dim);
      date_->set_text_align(ui::TextAlign::Right);
    }
    if (!options_.show_date) date_->add_flag(ui::ObjectFlag::Hidden);
    if (options_.show_temp) build_temperature_row();
    // Forces the first drawing: with missing sources both keys are 0, which equals their starting
    // values, and update would otherwise return early.
    drawn_ = false;
    update(0);
  }

  void update(uint32_t) override {
    const WidgetSources* sources = context_.sources;
    const TimeSource* time = sources != nullptr ? sources->time : nullptr;
    const WeatherSource* weather = sources != nullptr ? sources->weather : nullptr;
    const uint32_t time_key = time != nullptr ? time->change_count() : 0;
    // Stays 0 while the temperature is switched off, so new weather data causes no redraw.
    const uint32_t weather_key = options_.show_temp && weather != nullptr ? weather->revision() : 0;
    if (drawn_ && time_key == time_key_ && weather_key == weather_key_) return;
    drawn_ = true;
    time_key_ = time_key;
    weather_key_ = weather_key;
    draw(clock_face(time, weather, options_, size_, is_english(context_)));
  }

 private:
  void build_temperature_row() {
    row_ = tile_object(*root_);
    row_->set_flex_flow(ui::FlexFlow::Row);
    row_->set_flex_align(ui::FlexAlign::Start, ui::FlexAlign::Center);
    row_->set_pad_column(6);
    make_icon_canvas(icon_, *row_, kIconScale);
    temperature_ = tile_label(*row_, &ui::kFontText29, context_.theme.text);
    // Hidden until draw has a temperature to put in it.
    row_->add_flag(ui::ObjectFlag::Hidden);
  }

  void draw(const ClockFace& face) {
    const bool temperature_shown = row_ != nullptr && face.temperature.shown;
    if (row_ != nullptr) {
      if (temperature_shown) {
        temperature_->set_text(format_tile_temperature(face.temperature));
        draw_weather_icon(icon_, face.temperature.condition, face.temperature.is_day);
        row_->remove_flag(ui::ObjectFlag::Hidden);
      } else {
        row_->add_flag(ui::ObjectFlag::Hidden);
      }
    }
    time_->set_text(face.time);
    date_->set_text(face.date);
    // Comes after the texts are set, because the alignment depends on the size they give the
    // labels.
    place(temperature_shown);
  }

  void place(bool temperature_shown) {
    if (size_ == WidgetSize::Full) {
      date_->align_to(*time_, ui::Align::OutBottomMid, 0, 18);
      if (!temperature_shown) return;
      // The row hangs below the date or time label, so pending positions and sizes are settled
      // before it is aligned to one of them.
      root_->update_layout();
      if (options_.show_date) {
        row_->align_to(*date_, ui::Align::OutBottomMid, 0, 14);
      } else {
        // With the date hidden, the row takes its place, at the same 18 pixel gap below the time.
        row_->align_to(*time_, ui::Align::OutBottomMid, 0, 18);
      }
      return;
    }
    if (temperature_shown && options_.show_date) {
      date_->align(ui::Align::TopRight, 0, 6);
      row_->align(ui::Align::BottomRight, 0, -6);
      return;
    }
    // Date and temperature can share this spot because at most one is visible here: either no
    // temperature is shown or the date is hidden.
    date_->align(ui::Align::RightMid);
    if (temperature_shown) row_->align(ui::Align::RightMid);
  }

  WidgetSize size_ = WidgetSize::Small;
  ClockOptions options_;
  ui::Object* root_ = nullptr;
  ui::Label* time_ = nullptr;
  ui::Label* date_ = nullptr;
  ui::Object* row_ = nullptr;
  ui::Label* temperature_ = nullptr;
  WeatherIconCanvas icon_;
  bool drawn_ = false;
  uint32_t time_key_ = 0;
  uint32_t weather_key_ = 0;
};

}  // namespace

Widget* make_clock_widget() { return new ClockWidget(); }

}  // namespace vormelind
