// Draws the tiles in each size they support, in a few telling states, over
// sample data, and writes each as a PNG; also sheets of every weather icon
// and every Home Assistant icon.
//
//   tile_preview <out-dir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assistant/timer_service.h"
#include "core/civil_date.h"
#include "core/time_source.h"
#include "core/weather_source.h"
#include "platform/png_writer.h"
#include "ui/display.h"
#include "ui/image.h"
#include "ui/object.h"
#include "ui/runtime.h"
#include "weather_calendar/calendar_source.h"
#include "widgets/calendar_widget.h"
#include "home_assistant/home_assistant_source.h"
#include "tests/widgets/fake_home_assistant.h"
#include "music/music_service.h"
#include "widgets/clock_widget.h"
#include "widgets/ha_icon.h"
#include "widgets/ha_switch_widget.h"
#include "widgets/ha_value_widget.h"
#include "widgets/music_widget.h"
#include "widgets/tile_kit.h"
#include "widgets/tile_types.h"
#include "widgets/timer_widget.h"
#include "widgets/weather_icon.h"
#include "widgets/weather_widget.h"
#include "widgets/widget.h"

namespace {

using vormelind::WeatherCondition;
using vormelind::WeatherStatus;
using vormelind::WidgetSize;

constexpr int32_t kPageWidth = 320;
constexpr int32_t kPageHeight = 480;
// Wide tiles use this width too; they differ from small ones only in height.
constexpr int32_t kSmallWidth = 296;
constexpr int32_t kSmallHeight = 80;
constexpr int32_t kWideHeight = 160;
constexpr int32_t kMarginPx = 12;
constexpr uint32_t kPageColour = 0x14122a;

// A clock that stands still at 14:07, so the tiles show the same time on every run.
class SampleTime final : public vormelind::TimeSource {
 public:
  void update(uint32_t) override {}
  bool valid() const override { return true; }
  vormelind::LocalTime now() const override { return {2028, 3, 5, 0, 14, 7, 0}; }  // a Sunday
  uint32_t change_count() const override { return 1; }
};

// The readings and the status are public so that a caller can change them between drawings.
// has_current follows now.valid and not the status, so the readings remain available after main
// sets NoLocation.
class SampleWeather final : public vormelind::WeatherSource {
 public:
  const char* name() const override { return "weather"; }
  void update(uint32_t) override {}
  bool has_current() const override { return now.valid; }
  const vormelind::WeatherNow& current() const override { return now; }
  WeatherStatus status() const override { return state; }
  const char* provider_name() const override { return "MET Norway"; }
  uint32_t revision() const override { return 1; }

  vormelind::WeatherNow now;
  WeatherStatus state = WeatherStatus::Ok;
};

SampleWeather rainy_afternoon() {
  SampleWeather w;
  w.now.valid = true;
  w.now.condition = WeatherCondition::PartlyCloudy;
  w.now.temperature_c = 12.3f;
  w.now.feels_like_c = 9.6f;
  w.now.wind_ms = 4.2f;
  // The loop below reads one entry for each step, so kWeatherStepCount must not exceed these four.
  const WeatherCondition later[] = {WeatherCondition::Rain, WeatherCondition::Thunder,
                                    WeatherCondition::Cloudy, WeatherCondition::Clear};
  for (int i = 0; i < vormelind::kWeatherStepCount; ++i) {
    // The steps pair 3 with 11 degrees, 6 with 9, 9 with 7 and so on; the flag is true for the
    // first two.
    w.now.steps[i] = {static_cast<uint8_t>(3 * (i + 1)), later[i], i < 2,
                      11.0f - 2.0f * static_cast<float>(i)};
  }
  w.now.step_count = vormelind::kWeatherStepCount;
  return w;
}

// One picture: a page-coloured display the size of the tile plus a margin.
class Sheet {
 public:
  // The initialisers depend on each other: the display comes from the runtime, and the pixel
  // buffer takes its size from the display. The clock lambda holds this, so a Sheet must stay
  // where it was built and not be copied or moved.
  Sheet(int32_t width, int32_t height)
      : runtime_([this] { return now_ms_; }),
        display_(runtime_.create_display(width + 2 * kMarginPx, height + 2 * kMarginPx)),
        pixels_(static_cast<size_t>(display_.width()) * display_.height(), 0) {
    // The display draws into pixels_, the same memory that write() saves.
    display_.set_buffer(pixels_.data(), display_.width(), display_.height());
    display_.screen().set_bg_color(kPageColour);
    display_.screen().set_bg_opa(ui::kOpaCover);
    slot_ = vormelind::tile_object(display_.screen());
    slot_->set_pos(kMarginPx, kMarginPx);
    slot_->set_size(width, height);
  }

  ui::Object& slot() { return *slot_; }
  uint32_t now() const { return now_ms_; }

  bool write(const std::string& path) {
    // Changes made to the objects reach pixels_ through this refresh, so it has to come before the
    // save.
    display_.refresh_now();
    if (sim::write_png_argb8888_file(path, pixels_, display_.width(), display_.height())) {
      std::printf("%s\n", path.c_str());
      return true;
    }
    std::fprintf(stderr, "tile_preview: cannot write %s\n", path.c_str());
    return false;
  }

 private:
  // This clock never advances. Callers that need elapsed time place their start times relative to
  // 100000 instead.
  uint32_t now_ms_ = 100000;
  ui::Runtime runtime_;
  // Obtained from runtime_, so it has to be declared after it; pixels_ in turn follows the display
  // whose size it uses.
  ui::Display& display_;
  std::vector<uint32_t> pixels_;
  ui::Object* slot_ = nullptr;
};

// Owns the sample data for a group of tiles, with a table of pointers to it. The table points into
// this very object, so a copy would still refer to the original's members. No calendar is set
// here; draw_calendar_tiles adds its own.
struct Sources {
  SampleTime time;
  SampleWeather weather = rainy_afternoon();
  vormelind::TimerService timer;
  FakeHomeAssistant home_assistant;
  vormelind::MusicService music;
  vormelind::WidgetSources table;

  Sources() {
    table.time = &time;
    table.weather = &weather;
    table.timer = &timer;
    table.home_assistant = &home_assistant;
    table.music = &music;
  }
};

int32_t height_of(WidgetSize size) {
  switch (size) {
    case WidgetSize::Full:
      return kPageHeight;
    case WidgetSize::Wide:
      return kWideHeight;
    // Small leaves the switch and uses the final return, which also gives the function a result
    // for a value outside the cases.
    case WidgetSize::Small:
      break;
  }
  return kSmallHeight;
}

const char* size_word(WidgetSize size) {
  return size == WidgetSize::Full ? "full" : size == WidgetSize::Wide ? "wide" : "small";
}

// Builds one tile over the sources and writes it as <dir>/<name>_<size>.png.
bool draw_tile(const std::string& dir, const std::string& name, vormelind::Widget* (*factory)(),
               WidgetSize size, Sources& sources, const char* language,
               const char* settings = nullptr) {
  // With the margins, a full tile makes a picture of 344 x 504 pixels and a small one 320 x 104.
  Sheet sheet(size == WidgetSize::Full ? kPageWidth : kSmallWidth, height_of(size));
  vormelind::WidgetContext context;
  context.sources = &sources.table;
  context.language = language;
  // Declared after the sheet and the context, so the tile is destroyed first, while the slot it
  // was built in still exists.
  std::unique_ptr<vormelind::Widget> tile(factory());
  tile->create(sheet.slot(), size, context, settings);
  // The one update happens at the sheet's fixed time, after create and before the picture is
  // taken.
  tile->update(sheet.now());
  return sheet.write(dir + "/" + name + "_" + size_word(size) + ".png");
}

// Every condition by day (top row) and by night (bottom row) at scale 4.
bool draw_icon_sheet(const std::string& dir) {
  constexpr int32_t kScale = 4;
  // A cell is 16 * 4 + 8 = 72 pixels wide, which leaves 8 pixels between icons and makes the sheet
  // 792 x 144 before margins.
  constexpr int32_t kCell = 16 * kScale + 8;
  constexpr int kConditions = 11;  // the ten known ones and one past them
  Sheet sheet(kConditions * kCell, 2 * kCell);
  // Sized once and never grown, so the references taken below and the addresses of the canvases
  // stay valid.
  std::vector<vormelind::WeatherIconCanvas> icons(2 * kConditions);
  for (int night = 0; night < 2; ++night) {
    for (int c = 0; c < kConditions; ++c) {
      // The night row follows the day row: condition 3 at night is entry 1 * 11 + 3 = 14.
      vormelind::WeatherIconCanvas& icon = icons[night * kConditions + c];
      vormelind::make_icon_canvas(icon, sheet.slot(), kScale)->set_pos(c * kCell, night * kCell);
      vormelind::draw_weather_icon(icon, static_cast<WeatherCondition>(c), night == 0);
    }
  }
  // write() draws the icons, so the canvases may be freed only after it; they are freed even when
  // the file could not be written.
  const bool ok = sheet.write(dir + "/weather_icons.png");
  for (vormelind::WeatherIconCanvas& icon : icons) vormelind::free_icon_canvas(icon);
  return ok;
}

// Monday 13 December 2027, 10:00 in Central Europe, with a busy day.
class SampleCalendar final : public vormelind::CalendarSource {
 public:
  SampleCalendar() {
    // The rule comes first because at() needs it to convert each local time below.
    vormelind::parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", rule);
    now = at(0, 10, 0);
    add_all_day("Book fair", 0, 3);
    // Starts at 22:00 the day before and lasts 750 minutes, so it ends at 10:30 and is still
    // running at the sample time of 10:00.
    add_timed("Night shift handover", -1, 22, 0, 12 * 60 + 30);
    add_timed("Stand-up with the whole platform team", 0, 9, 45, 30);
    add_timed("Dentist", 0, 11, 30, 45);
    add_timed("Lunch with Mara", 0, 13, 0, 60);
    add_timed("", 0, 15, 0, 30);
    add_timed("Yoga", 0, 18, 30, 60);
    add_timed("Call home", 0, 20, 0, 15);
    add_timed("Train to Leipzig", 1, 7, 15, 120);
    add_timed("Workshop", 1, 10, 0, 240);
    // The night shift starts before the fair but is added after it, so the list needs sorting once
    // it is complete.
    vormelind::sort_events(list, rule);
  }

  const char* name() const override { return "calendar"; }
  void update(uint32_t) override {}
  vormelind::CalendarStatus status() const override { return state; }
  const std::vector<vormelind::CalendarEvent>& events() const override { return list; }
  bool clock_valid() const override { return true; }
  int64_t now_utc() const override { return now; }
  const vormelind::TzRule& tz_rule() const override { return rule; }
  uint32_t days() const override { return 7; }
  uint32_t revision() const override { return 1; }

  // Turns a local time into UTC, with the day counted from 13 December 2027. In winter the zone is
  // one hour ahead, so at(0, 10, 0) is 09:00 UTC.
  int64_t at(int32_t day, int32_t hour, int32_t minute) const {
    const int32_t date = vormelind::days_from_civil(2027, 12, 13) + day;
    // The day number is widened before the multiplication, because 24856 days or more in seconds
    // no longer fit in 32 bits.
    return rule.local_to_utc(int64_t{date} * vormelind::kSecondsPerDay + hour * 3600 +
                             minute * 60);
  }

  // Public so that draw_calendar_tiles can change the status and the time between drawings. Each
  // drawing builds a new tile, while revision() stays at 1.
  vormelind::CalendarStatus state = vormelind::CalendarStatus::Ok;
  std::vector<vormelind::CalendarEvent> list;
  vormelind::TzRule rule;
  int64_t now = 0;

 private:
  void add_timed(const char* title, int32_t day, int32_t hour, int32_t minute, int32_t minutes) {
    vormelind::CalendarEvent e;
    e.start = at(day, hour, minute);
    // The length is added to the UTC start, so it counts elapsed minutes even across a clock
    // change.
    e.end = e.start + int64_t{minutes} * 60;
    e.title = title;
    list.push_back(e);
  }
  void add_all_day(const char* title, int32_t day, int32_t days) {
    vormelind::CalendarEvent e;
    e.all_day = true;
    e.start_day = vormelind::days_from_civil(2027, 12, 13) + day;
    // The end day is exclusive: three days from the 13th end on the 16th, at local midnight.
    e.end_day = e.start_day + days;
    e.start = at(day, 0, 0);
    // Converting the end date by itself, rather than adding 24-hour days, keeps it at local
    // midnight when the clocks change in between.
    e.end = at(day + days, 0, 0);
    e.title = title;
    list.push_back(e);
  }
};

bool draw_calendar_tiles(const std::string& dir) {
  Sources s;
  SampleCalendar calendar;
  // The table only borrows the calendar. Each tile is gone when draw_tile returns, so none
  // outlives this local object.
  s.table.calendar = &calendar;
  // The results are gathered with &=, which still makes each call, so one failed file does not
  // keep the others from being drawn.
  bool ok = true;
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    ok &= draw_tile(dir, "calendar", &vormelind::make_calendar_widget, size, s, "en");
    ok &= draw_tile(dir, "calendar_de_today_only", &vormelind::make_calendar_widget, size, s,
                    "de", R"({"tomorrow":false})");
  }
  // Late in the evening: the day is over, tomorrow starts early.
  calendar.now = calendar.at(0, 20, 30);
  // The last timed event of the day ended at 20:15 and the next begins at 7:15. The events stay in
  // the list; the status marks them as stale.
  calendar.state = vormelind::CalendarStatus::Stale;
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    ok &= draw_tile(dir, "calendar_evening_stale", &vormelind::make_calendar_widget, size, s,
                    "en");
  }
  // The list is still full here, so the status alone tells the tile that no calendar is set up.
  calendar.state = vormelind::CalendarStatus::NotConfigured;
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    ok &= draw_tile(dir, "calendar_not_set_up", &vormelind::make_calendar_widget, size, s, "de");
  }
  return ok;
}

// Every Home Assistant icon on (top row) and off (bottom row) at scale 4.
bool draw_ha_icon_sheet(const std::string& dir) {
  constexpr int32_t kScale = 4;
  constexpr int32_t kCell = 16 * kScale + 8;
  constexpr int kIcons = vormelind::kHaIconCount;
  Sheet sheet(kIcons * kCell, 2 * kCell);
  std::vector<vormelind::HaIconView> icons(2 * kIcons);
  for (int off = 0; off < 2; ++off) {
    for (int i = 0; i < kIcons; ++i) {
      // The icons that are off follow those that are on, so icon i is at i in the first row and at
      // kIcons + i in the second.
      vormelind::HaIconView& icon = icons[off * kIcons + i];
      vormelind::make_ha_icon_view(icon, sheet.slot(), kScale)->set_pos(i * kCell, off * kCell);
      vormelind::draw_ha_icon(icon, static_cast<uint8_t>(i), off == 0);
    }
  }
  // As with the weather icons, the picture has to be drawn and saved before the views are freed.
  const bool ok = sheet.write(dir + "/ha_icons.png");
  for (vormelind::HaIconView& icon : icons) vormelind::free_ha_icon_view(icon);
  return ok;
}

bool draw_music_tiles(const std::string& dir) {
  Sources s;
  bool ok = true;
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    // Drawn before apply_settings, while the music service is still in its initial state.
    ok &= draw_tile(dir, "music_off", &vormelind::make_music_widget, size, s, "en",
                    R"({"clock_when_idle":false})");
  }
  vormelind::MusicSettings settings;
  settings.enabled = true;
  settings.ha_enabled = true;
  s.music.apply_settings(settings, 0);
  vormelind::PlayerState player;
  player.id = "ha:media_player.kitchen";
  player.name = "Kitchen";
  player.state = vormelind::MusicState::Playing;
  player.title = "Heart of the Mountain";
  player.artist = "The Long Evenings";
  // The length is 1:02:05 and the position 21:52, so the tile has to deal with a track of more
  // than an hour.
  player.duration_s = 3725;
  player.position_s = 1312;
  player.volume = 40;
  player.capabilities = vormelind::kCanPlayPause | vormelind::kCanNext | vormelind::kCanVolumeSet;
  // The last argument equals the sheets' fixed clock, so the player is reported at the moment of
  // drawing. The null pointer means that this state comes without a cover.
  s.music.push_player(player, nullptr, 100000);
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    ok &= draw_tile(dir, "music_playing", &vormelind::make_music_widget, size, s, "en");
  }
  vormelind::CoverImage cover;
  cover.count = 4;
  cover.palette = {0x18c3, 0xfd20, 0x7d9f, 0xffff};
  for (size_t i = 0; i < cover.pixels.size(); ++i) {
    const size_t x = i % 32, y = i / 32;
    // Paints diagonal bands of 8-pixel squares, 32 pixels to a row. Pixel 40 is at x = 8, y = 1
    // and gets (1 + 0) % 4 = 1; the remainder keeps each index within the four palette entries.
    cover.pixels[i] = static_cast<uint8_t>((x / 8 + y / 8) % 4);
  }
  player.state = vormelind::MusicState::Paused;
  player.cover_url = "/cover/1";
  s.music.push_player(player, &cover, 100000);
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    // The setting turns off the idle clock for the paused player; the other call in this loop
    // draws the same sources without it.
    ok &= draw_tile(dir, "music_paused_de", &vormelind::make_music_widget, size, s, "de",
                    R"({"clock_when_idle":false})");
    // Built while nothing plays: the clock shows at once.
    ok &= draw_tile(dir, "music_idle_clock", &vormelind::make_music_widget, size, s, "en");
  }
  return ok;
}

bool draw_ha_tiles(const std::string& dir) {
  Sources s;
  FakeHomeAssistant& ha = s.home_assistant;
  // Three decimals make the rounding visible, here with the tile's default and later with decimals
  // set to 2.
  ha.set("sensor.living_temp", "21.456", "Living room", "°C", "temperature");
  ha.set("binary_sensor.front_door", "on", "Front door", "", "door");
  ha.set("light.desk", "on", "Desk lamp");
  ha.set("light.hall", "off", "Hall light with a rather long name");
  // A scene has a time stamp as its state instead of on or off, so the switch tile is tried with
  // that too.
  ha.set("scene.evening", "2026-12-14T18:00:00", "Evening");
  bool ok = true;
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    ok &= draw_tile(dir, "ha_value_de", &vormelind::make_ha_value_widget, size, s, "de",
                    R"({"entity":"sensor.living_temp"})");
    ok &= draw_tile(dir, "ha_value_en", &vormelind::make_ha_value_widget, size, s, "en",
                    R"({"entity":"sensor.living_temp"})");
    ok &= draw_tile(dir, "ha_value_door", &vormelind::make_ha_value_widget, size, s, "en",
                    R"({"entity":"binary_sensor.front_door"})");
    // No settings are passed, so the tile has no entity to show.
    ok &= draw_tile(dir, "ha_value_no_entity", &vormelind::make_ha_value_widget, size, s, "en");
    ok &= draw_tile(dir, "ha_switch_on", &vormelind::make_ha_switch_widget, size, s, "en",
                    R"({"entity":"light.desk"})");
    ok &= draw_tile(dir, "ha_switch_off", &vormelind::make_ha_switch_widget, size, s, "de",
                    R"({"entity":"light.hall"})");
    ok &= draw_tile(dir, "ha_switch_scene", &vormelind::make_ha_switch_widget, size, s, "en",
                    R"({"entity":"scene.evening"})");
  }
  // The link drops only after the entities were set, so the first tile below has an old value to
  // show, while sensor.missing was not set at all.
  ha.set_link(vormelind::HaLinkState::Unreachable);
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
    ok &= draw_tile(dir, "ha_value_stale", &vormelind::make_ha_value_widget, size, s, "en",
                    R"({"entity":"sensor.living_temp","decimals":"2"})");
    ok &= draw_tile(dir, "ha_value_unreachable", &vormelind::make_ha_value_widget, size, s, "en",
                    R"({"entity":"sensor.missing"})");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes exactly one argument, and a leading dash leads to the usage text, so --help does not
  // become a directory name.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: tile_preview <out-dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  vormelind::register_tile_types();  // the music tile's idle clock is made by type
  bool ok = draw_icon_sheet(dir);
  ok &= draw_ha_icon_sheet(dir);
  ok &= draw_music_tiles(dir);
  ok &= draw_ha_tiles(dir);
  {
    // Each group has its own Sources in its own block, so a state set for one group does not reach
    // the next.
    Sources s;
    // The clock is the only tile drawn here in the wide size.
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Wide, WidgetSize::Full}) {
      ok &= draw_tile(dir, "clock", &vormelind::make_clock_widget, size, s, "en");
      ok &= draw_tile(dir, "clock_de_12h", &vormelind::make_clock_widget, size, s, "de",
                      R"({"format_24h":false,"show_temp":false})");
    }
  }
  {
    Sources s;
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
      ok &= draw_tile(dir, "weather", &vormelind::make_weather_widget, size, s, "en");
      ok &= draw_tile(dir, "weather_de_mph", &vormelind::make_weather_widget, size, s, "de",
                      R"({"wind_unit":"mph","unit":"f"})");
    }
    // Changed after the normal pictures, which need the status Ok.
    s.weather.state = WeatherStatus::NoLocation;
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
      ok &= draw_tile(dir, "weather_no_place", &vormelind::make_weather_widget, size, s, "en");
    }
  }
  {
    Sources s;
    // Ten minutes, set but not started, for the idle pictures.
    s.timer.set_timer(10 * 60000, 0);
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
      ok &= draw_tile(dir, "timer_idle", &vormelind::make_timer_widget, size, s, "en");
    }
    // The start is 100000 - 240000 = -140000, before the clock's zero. In unsigned 32-bit
    // arithmetic the difference to 100000 still comes to 240000 ms.
    s.timer.toggle(100000 - 4 * 60000);  // four minutes in
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
      ok &= draw_tile(dir, "timer_running", &vormelind::make_timer_widget, size, s, "de");
    }
    s.timer.set_mode(vormelind::TimerMode::Pomodoro, 0);
    // Two finished rounds are filled in by hand, so the timer started next is in its third round,
    // 15 minutes in.
    s.timer.rounds_done = 2;
    s.timer.toggle(100000 - 15 * 60000);
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
      ok &= draw_tile(dir, "timer_pomodoro", &vormelind::make_timer_widget, size, s, "en");
    }
    // Round three is over a minute ago: the break runs behind the alert.
    s.timer.reset(0);
    // Set after the reset, so this is the third round again whatever the reset did to the count.
    s.timer.rounds_done = 2;
    // Starting 26 minutes back puts the end of a 25-minute round one minute in the past.
    s.timer.toggle(100000 - 26 * 60000);
    // Brings the service up to the sheets' clock, so that the end of the round is handled before a
    // tile reads the timer.
    s.timer.update(100000);
    for (WidgetSize size : {WidgetSize::Small, WidgetSize::Full}) {
      ok &= draw_tile(dir, "timer_break", &vormelind::make_timer_widget, size, s, "en");
    }
  }
  ok &= draw_calendar_tiles(dir);
  // One failed picture makes the exit code 1, but only after all the others have been tried.
  return ok ? 0 : 1;
}
