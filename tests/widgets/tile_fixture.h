#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/time_source.h"
#include "core/weather_source.h"
#include "tests/ui/ui_fixture.h"
#include "ui/input_device.h"
#include "ui/label.h"
#include "widgets/widget.h"

// Hand-set time and weather sources: each change bumps its counter, as the
// real services do.
class FakeTime : public vormelind::TimeSource {
 public:
  void update(uint32_t) override {}
  bool valid() const override { return valid_; }
  vormelind::LocalTime now() const override { return time_; }
  uint32_t change_count() const override { return count_; }

  void set(int32_t year, int32_t month, int32_t day, int32_t weekday, int32_t hour,
           int32_t minute) {
    time_ = {year, month, day, weekday, hour, minute, 0};
    valid_ = true;
    ++count_;
  }
  void lose() {
    valid_ = false;
    ++count_;
  }

  vormelind::LocalTime time_{};
  bool valid_ = false;
  uint32_t count_ = 0;
};

class FakeWeather : public vormelind::WeatherSource {
 public:
  const char* name() const override { return "weather"; }
  void update(uint32_t) override {}
  bool has_current() const override { return now_.valid; }
  const vormelind::WeatherNow& current() const override { return now_; }
  vormelind::WeatherStatus status() const override { return status_; }
  const char* provider_name() const override { return "MET Norway"; }
  uint32_t revision() const override { return revision_; }

  void publish(vormelind::WeatherStatus status, const vormelind::WeatherNow& now) {
    status_ = status;
    now_ = now;
    ++revision_;
  }
  // A current record: valid, with the condition and temperature.
  static vormelind::WeatherNow record(vormelind::WeatherCondition condition, float temperature_c,
                                      bool is_day = true) {
    vormelind::WeatherNow now;
    now.valid = true;
    now.condition = condition;
    now.is_day = is_day;
    now.temperature_c = temperature_c;
    now.feels_like_c = temperature_c;
    return now;
  }

  vormelind::WeatherStatus status_ = vormelind::WeatherStatus::Off;
  vormelind::WeatherNow now_;
  uint32_t revision_ = 0;
};

// A 320 x 480 page with a slot for one tile, a pointer and the fake
// sources; the context speaks English unless a test says otherwise.
class TileFixture : public UiFixture {
 public:
  static constexpr int32_t kSmallWidth = 296;
  static constexpr int32_t kSmallHeight = 80;

  TileFixture() : UiFixture(320, 480), input_(runtime_.create_input_device(display_)) {
    input_.set_user_data(this);
    input_.set_read_callback([](ui::InputDevice& in, ui::PointerData& data) {
      auto* self = static_cast<TileFixture*>(in.user_data());
      data.point = self->point_;
      data.pressed = self->pressed_;
    });
    context_.sources = &sources_;
    context_.language = "en";
  }

  // Builds a tile of the size in a slot of that size at the top left.
  vormelind::Widget& build(vormelind::Widget* tile, vormelind::WidgetSize size,
                           const char* settings = nullptr) {
    // As an owner does: the tile goes first, then the objects it built.
    tile_.reset();
    if (slot_ != nullptr) slot_->destroy();
    slot_ = plain(display_.screen());
    if (size == vormelind::WidgetSize::Full) {
      slot_->set_size(320, 480);
    } else {
      slot_->set_size(kSmallWidth, size == vormelind::WidgetSize::Wide ? 160 : kSmallHeight);
    }
    tile_.reset(tile);
    tile_->create(*slot_, size, context_, settings);
    display_.update_layout();
    return *tile_;
  }

  // The texts of the labels that show, in tree order.
  std::vector<std::string> shown_texts() const {
    std::vector<std::string> texts;
    collect(*slot_, texts);
    return texts;
  }
  bool shows(const std::string& text) const {
    for (const std::string& t : shown_texts()) {
      if (t == text) return true;
    }
    return false;
  }
  // The first label with this text, shown or not.
  ui::Label* label_with(const std::string& text) const { return find_label(*slot_, text); }

  void press(int32_t x, int32_t y) {
    point_ = {x, y};
    pressed_ = true;
    input_.read();
  }
  // Holds the pointer for ms, read every 20 ms as the owner's loop does.
  void hold(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 20) {
      advance(20);
      input_.read();
    }
  }
  void move(int32_t x, int32_t y) {
    point_ = {x, y};
    advance(20);
    input_.read();
  }
  void release() {
    pressed_ = false;
    advance(20);
    input_.read();
  }
  void tap(int32_t x, int32_t y) {
    press(x, y);
    release();
  }
  // A swipe from the point by (dx, dy) in ten steps.
  void swipe(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    press(x, y);
    for (int i = 1; i <= 10; ++i) move(x + dx * i / 10, y + dy * i / 10);
    release();
  }

  FakeTime time_source_;
  FakeWeather weather_;
  vormelind::WidgetSources sources_;
  vormelind::WidgetContext context_;
  ui::InputDevice& input_;
  ui::Point point_;
  bool pressed_ = false;
  ui::Object* slot_ = nullptr;
  std::unique_ptr<vormelind::Widget> tile_;

 private:
  static void collect(const ui::Object& o, std::vector<std::string>& texts) {
    if (o.has_flag(ui::ObjectFlag::Hidden)) return;
    if (const auto* label = dynamic_cast<const ui::Label*>(&o)) texts.push_back(label->text());
    for (size_t i = 0; i < o.child_count(); ++i) collect(*o.child(i), texts);
  }
  static ui::Label* find_label(const ui::Object& o, const std::string& text) {
    if (auto* label = dynamic_cast<ui::Label*>(const_cast<ui::Object*>(&o))) {
      if (label->text() == text) return label;
    }
    for (size_t i = 0; i < o.child_count(); ++i) {
      if (ui::Label* found = find_label(*o.child(i), text)) return found;
    }
    return nullptr;
  }
};
