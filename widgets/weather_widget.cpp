/*
 * Builds the weather tile in its full or small layout and keeps it current. create stores the
 * settings, makes the ui objects once and runs a first update; later updates compare the sources'
 * counters with those of the last drawing and return early when nothing moved. Otherwise
 * weather_face supplies the content and draw_full or draw_small copies it into the existing
 * objects. create must therefore run before update, and the layout chosen there decides which
 * objects exist.
 */
#include "widgets/weather_widget.h"

#include <array>

#include "core/time_source.h"
#include "core/weather_source.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "widgets/tile_kit.h"
#include "widgets/weather_content.h"
#include "widgets/weather_icon.h"

namespace vormelind {
namespace {

// The ring width is also the gap between number and ring, and draw_full derives the number's shift
// from it.
constexpr int32_t kFullRingPx = 6;
constexpr int32_t kSmallRingPx = 3;
constexpr int32_t kTemperatureTopPx = 178;
constexpr int32_t kDetailTopPx = 300;
constexpr int32_t kStatusTopPx = 290;
// Four columns of this width fill the 300 px forecast strip.
constexpr int32_t kColumnWidthPx = 75;

// One forecast step. The labels and the icon are children of box, so hiding box hides the whole
// column.
struct Column {
  ui::Object* box = nullptr;
  ui::Label* hour = nullptr;
  ui::Label* temperature = nullptr;
  WeatherIconCanvas icon;
};

class WeatherWidget final : public Widget {
 public:
  // Releases the icon canvases; the ui objects are not deleted here. On the small tile the column
  // canvases were never made, so free_icon_canvas receives them in their default state.
  ~WeatherWidget() override {
    free_icon_canvas(icon_);
    for (Column& column : columns_) free_icon_canvas(column.icon);
  }

  void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
              const char* settings_json) override {
    // Comes first because is_english and the build methods read context_; full_ must likewise be
    // set before the ring width and the layout are chosen.
    context_ = context;
    full_ = size == WidgetSize::Full;
    english_ = is_english(context_);
    options_ = parse_weather_options(settings_json);
    ring_width_ = full_ ? kFullRingPx : kSmallRingPx;
    root_ = tile_root(parent);
    if (full_) {
      build_full();
    } else {
      build_small();
    }
    // Forces the first drawing. Without sources both keys are 0, the same as their initial values,
    // so comparing keys alone would leave the tile blank.
    drawn_ = false;
    update(0);
  }

  void update(uint32_t) override {
    const WidgetSources* sources = context_.sources;
    // A missing source is passed on as null, and weather_face answers with a status text instead
    // of weather.
    const WeatherSource* weather = sources != nullptr ? sources->weather : nullptr;
    const TimeSource* time = sources != nullptr ? sources->time : nullptr;
    const uint32_t weather_key = weather != nullptr ? weather->revision() : 0;
    // The forecast hours follow the clock on the full page only.
    const uint32_t time_key = full_ && time != nullptr ? time->change_count() : 0;
    // Both counters are tested for change, not for order, so a counter that wraps around still
    // triggers a redraw.
    if (drawn_ && weather_key == weather_key_ && time_key == time_key_) return;
    drawn_ = true;
    weather_key_ = weather_key;
    time_key_ = time_key;
    const WeatherFace face = weather_face(weather, time, options_, full_, english_);
    if (full_) {
      draw_full(face);
    } else {
      draw_small(face);
    }
  }

 private:
  // Sets size and border; the position follows in draw_temperature, once the number's width is
  // known.
  ui::Object* make_ring(int32_t side) {
    ui::Object* ring = tile_object(*root_);
    ring->set_size(side, side);
    ring->set_border_color(context_.theme.text);
    ring->set_border_width(ring_width_);
    return ring;
  }

  // Creates the objects without content. Texts, and positions that depend on them, are set by
  // draw_full.
  void build_full() {
    const WidgetTheme& theme = context_.theme;
    title_ = tile_label(*root_, nullptr, theme.accent);
    title_->align(ui::Align::TopMid, 0, 22);
    // At scale 7 the icon is 112 px tall and ends at 162, above the temperature at 178.
    make_icon_canvas(icon_, *root_, 7)->align(ui::Align::TopMid, 0, 50);
    temperature_ = tile_label(*root_, &ui::kFontDigits60, theme.text);
    temperature_->align(ui::Align::TopMid, 0, kTemperatureTopPx);
    ring_ = make_ring(18);
    condition_ = tile_label(*root_, nullptr, theme.text);
    condition_->set_width(300);
    condition_->set_text_align(ui::TextAlign::Center);
    condition_->align(ui::Align::TopMid, 0, 268);
    detail_ = tile_label(*root_, nullptr, theme.dim);
    detail_->set_width(300);
    detail_->set_text_align(ui::TextAlign::Center);
    detail_->align(ui::Align::TopMid, 0, kDetailTopPx);
    forecast_ = tile_object(*root_);
    forecast_->set_size(300, 96);
    forecast_->align(ui::Align::TopMid, 0, 338);
    forecast_->set_bg_color(theme.panel);
    forecast_->set_bg_opa(ui::kOpaCover);
    // All columns are made up front and later shown or hidden, so a changing forecast length
    // creates no new objects.
    for (int i = 0; i < kWeatherStepCount; ++i) {
      Column& column = columns_[i];
      column.box = tile_object(*forecast_);
      column.box->set_pos(i * kColumnWidthPx, 0);
      column.box->set_size(kColumnWidthPx, 96);
      column.hour = tile_label(*column.box, nullptr, theme.dim);
      column.hour->align(ui::Align::TopMid, 0, 2);
      // Scale 2 gives 32 px, filling the space from 32 down to the temperature at 64.
      make_icon_canvas(column.icon, *column.box, 2)->align(ui::Align::TopMid, 0, 32);
      column.temperature = tile_label(*column.box, nullptr, theme.text);
      column.temperature->align(ui::Align::TopMid, 0, 64);
    }
    provider_ = tile_label(*root_, nullptr, theme.dim);
    provider_->align(ui::Align::BottomMid, 0, -24);
  }

  void build_small() {
    const WidgetTheme& theme = context_.theme;
    set_tile_panel(*root_, theme);
    root_->set_padding(10, 10, 0, 0);
    // Scale 4 gives 64 px, so the number at 72 starts 8 px to the right of the icon.
    make_icon_canvas(icon_, *root_, 4)->align(ui::Align::LeftMid);
    temperature_ = tile_label(*root_, &ui::kFontDigits30, theme.text);
    temperature_->align(ui::Align::LeftMid, 72, 2);
    ring_ = make_ring(9);
    condition_ = tile_label(*root_, nullptr, theme.dim);
    condition_->set_text_align(ui::TextAlign::Right);
    condition_->align(ui::Align::RightMid);
  }

  // Without data the number reads "--" and the ring is hidden; it still
  // keeps its place beside the number.
  void draw_temperature(const WeatherFace& face, int32_t x_offset) {
    const bool data = face.status.empty();
    temperature_->set_text(face.temperature);
    // The small tile keeps the position from build_small and ignores x_offset.
    if (full_) temperature_->align(ui::Align::TopMid, x_offset, kTemperatureTopPx);
    if (data) {
      ring_->remove_flag(ui::ObjectFlag::Hidden);
    } else {
      ring_->add_flag(ui::ObjectFlag::Hidden);
    }
    // The new text can change the label's width. The layout is brought up to date first, or the
    // ring would be placed against the old size.
    root_->update_layout();
    ring_->align_to(*temperature_, ui::Align::OutRightTop, ring_width_, 0);
    // With a status message the face still holds Unknown, so the icon turns into the question
    // mark.
    draw_weather_icon(icon_, face.condition, face.is_day);
  }

  void draw_full(const WeatherFace& face) {
    title_->set_text(face.title);
    provider_->set_text(face.provider);
    if (!face.status.empty()) {
      draw_temperature(face, 0);
      condition_->set_text("");
      detail_->set_text(face.status);
      // The message borrows the detail label and sits 10 px higher, as the condition line above it
      // is empty. The forecast is hidden because a message of three lines needs its room.
      detail_->align(ui::Align::TopMid, 0, kStatusTopPx);
      forecast_->add_flag(ui::ObjectFlag::Hidden);
      return;
    }
    // Undoes the shift a status message may have left behind.
    detail_->align(ui::Align::TopMid, 0, kDetailTopPx);
    // Centres number and ring as a pair: the ring adds a 6 px gap and 18 px of width, 24 in all,
    // so the number moves left by half, 12 px.
    draw_temperature(face, -2 * ring_width_);
    condition_->set_text(face.condition_text);
    detail_->set_text(face.detail);
    if (!face.forecast_shown) {
      forecast_->add_flag(ui::ObjectFlag::Hidden);
      return;
    }
    forecast_->remove_flag(ui::ObjectFlag::Hidden);
    // Runs over every column, not just the filled ones, so those left from a longer forecast are
    // hidden.
    for (int i = 0; i < kWeatherStepCount; ++i) draw_column(columns_[i], face, i);
  }

  void draw_column(Column& column, const WeatherFace& face, int index) {
    if (index >= face.column_count) {
      column.hour->set_text("");
      column.temperature->set_text("");
      column.box->add_flag(ui::ObjectFlag::Hidden);
      return;
    }
    const ForecastColumn& content = face.columns[index];
    column.box->remove_flag(ui::ObjectFlag::Hidden);
    column.hour->set_text(content.hour);
    column.temperature->set_text(content.temperature);
    draw_weather_icon(column.icon, content.condition, content.is_day);
  }

  void draw_small(const WeatherFace& face) {
    draw_temperature(face, 0);
    // The one label carries either the condition or the status word, in the same place.
    condition_->set_text(face.status.empty() ? face.condition_text : face.status);
  }

  bool full_ = false;
  bool english_ = false;
  WeatherOptions options_;
  int32_t ring_width_ = kSmallRingPx;
  ui::Object* root_ = nullptr;
  // title_, detail_, forecast_ and provider_ are set by build_full alone and stay null on the
  // small tile, so draw_small must not touch them.
  ui::Label* title_ = nullptr;
  ui::Label* temperature_ = nullptr;
  ui::Object* ring_ = nullptr;
  ui::Label* condition_ = nullptr;
  ui::Label* detail_ = nullptr;
  ui::Object* forecast_ = nullptr;
  ui::Label* provider_ = nullptr;
  WeatherIconCanvas icon_;
  std::array<Column, kWeatherStepCount> columns_;
  bool drawn_ = false;
  // The counters seen at the last drawing; they mean something once drawn_ is true.
  uint32_t weather_key_ = 0;
  uint32_t time_key_ = 0;
};

}  // namespace

// The tile is allocated with new and has no ui objects until create is called.
Widget* make_weather_widget() { return new WeatherWidget(); }

}  // namespace vormelind
