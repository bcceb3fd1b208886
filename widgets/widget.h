#pragma once

#include <cstdint>

#include "core/widget_size_words.h"

namespace ui {
class Object;
}

// The interface every tile shares and the record its owner hands it.
namespace vormelind {

class App;
class CalendarSource;
class DataSource;
class HomeAssistantSource;
class MusicService;
class TimeSource;
class TimerService;
class WeatherSource;

// Colours are 0xRRGGBB.
struct WidgetTheme {
  uint32_t accent = 0xffc85a;  // titles, highlighted values, bars, primary buttons
  uint32_t text = 0xffffff;    // times, values
  uint32_t dim = 0xaaaaaa;     // hints, units, secondary dates
  uint32_t panel = 0x222222;   // background of small and wide tiles
};

// The services a tile may read; any of them may be null, which a tile
// shows as a service without data.
struct WidgetSources {
  TimeSource* time = nullptr;
  WeatherSource* weather = nullptr;
  HomeAssistantSource* home_assistant = nullptr;
  DataSource* spare = nullptr;  // nothing fills it
  TimerService* timer = nullptr;
  CalendarSource* calendar = nullptr;
  MusicService* music = nullptr;
};

struct WidgetContext {
  WidgetSources* sources = nullptr;
  App* owner = nullptr;
  const char* language = "de";  // "de" or "en"
  WidgetTheme theme;
};

// Tiles take English texts exactly when the language is "en".
bool is_english(const WidgetContext& context);

// A tile: built once under a parent object, then refreshed on every tick.
// Its objects belong to the parent; the tile frees only what it allocated
// itself.
class Widget {
 public:
  virtual ~Widget() = default;

  // settings_json holds the tile's options; null, empty or unreadable text
  // gives the defaults. Draws once before it returns.
  virtual void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
                      const char* settings_json) = 0;
  // Redraws what changed since the last drawing; now_ms is the millisecond
  // clock.
  virtual void update(uint32_t now_ms) = 0;

 protected:
  WidgetContext context_;
};

}  // namespace vormelind
