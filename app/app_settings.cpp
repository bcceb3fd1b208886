// The App's live settings: loading, saving, applying them area by area, and
// the factory and memory resets.
#include <cstdio>

#include "app/app_steps.h"
#include "app/life/quiet_hours.h"
#include "assistant/timer_documents.h"
#include "character/sound/sound_engine.h"
#include "core/journal_document.h"
#include "core/platform_services.h"
#include "core/settings_document.h"
#include "core/settings_loader.h"
#include "core/tz_rule.h"
#include "weather_calendar/calendar_config.h"

namespace vormelind {

namespace {

// Keeps the live settings_ and the stored document in step and pushes the values into the parts
// that use them. A change is stored first, then made live, then handed to each area, and the
// screen is rebuilt only when something it is built from differs. The two resets follow the same
// rule for the settings and the journal: memory is cleared for good only once storage has
// followed. With persistence off, storing and forgetting count as successful.
constexpr const char* kSettingsKey = "settings";
constexpr const char* kTimerWidget = "timer";

bool same_slot(const WidgetSlot& a, const WidgetSlot& b) {
  return a.widget == b.widget && a.size == b.size && a.settings == b.settings;
}

// Decides whether apply_settings rebuilds the UI. Pages are compared by position, so merely
// swapping two different pages counts as a new screen.
bool same_screen(const Settings& a, const Settings& b) {
  if (a.character != b.character || a.language != b.language) return false;
  if (!same_slot(a.home, b.home) || a.pages.size() != b.pages.size()) return false;
  for (size_t i = 0; i < a.pages.size(); ++i) {
    if (!same_slot(a.pages[i], b.pages[i])) return false;
  }
  return true;
}

// The timer tile's options: the home tile's when it is the timer, else the
// first timer page's.
const std::string& timer_options_text(const Settings& settings) {
  // Static because the function returns a reference, which would dangle with a local string. The
  // other results point into the settings passed in and live only as long as those do.
  static const std::string kNoOptions = "{}";
  if (settings.home.widget == kTimerWidget) return settings.home.settings;
  for (const WidgetSlot& page : settings.pages) {
    if (page.widget == kTimerWidget) return page.settings;
  }
  return kNoOptions;
}

}  // namespace

// With nothing stored, settings_ stays as it was and no copy is made; only a document that exists
// but fails to parse is set aside.
void App::Steps::load_settings(App& app) {
  if (!app.ports_.persist) return;
  std::string text;
  if (!sim::storage_read(kSettingsKey, text)) return;
  std::string error;
  if (!parse_settings(text, app.settings_, &error)) keep_unreadable(kSettingsKey, text, error);
}

void App::Steps::keep_unreadable(const char* key, const std::string& text,
                                 const std::string& error) {
  // The name is fixed, \"settings\" giving \"settings-unreadable\", so there is one such copy per
  // key.
  const std::string copy = std::string(key) + "-unreadable";
  if (sim::storage_write(copy, text)) {
    sim::log_printf("%s: ignoring stored file (%s), kept as %s.json\n", key, error.c_str(),
                    copy.c_str());
  } else {
    sim::log_printf("%s: ignoring stored file (%s), no copy could be kept\n", key, error.c_str());
  }
}

bool App::Steps::store_settings(App& app, const Settings& settings) {
  // True here means that nothing stands in the way, so callers go on to change the live settings
  // without persistence too.
  if (!app.ports_.persist) return true;
  if (sim::storage_write(kSettingsKey, write_settings(settings, true))) return true;
  sim::log_printf("settings: could not write settings.json, the stored settings stay\n");
  return false;
}

bool App::Steps::save_settings(App& app) { return store_settings(app, app.settings_); }

bool App::Steps::forget_stored(App& app, const char* key) {
  // A failed removal alone proves nothing, as the key may not have existed. The read below tells
  // that case from a document that is still there.
  if (!app.ports_.persist || sim::storage_remove(key)) return true;
  std::string text;
  if (!sim::storage_read(key, text)) return true;  // there was none
  sim::log_printf("%s: could not remove %s.json\n", key, key);
  return false;
}

bool App::apply_settings(const Settings& next, bool announce) {
  // Stored first: what runs is never ahead of what the next start reads.
  if (!Steps::store_settings(*this, next)) return false;
  // The old values are copied before the assignment, as the time sync, screen and name checks
  // below compare against them.
  const Settings old = settings_;
  settings_ = next;
  Steps::update_mood_params(*this);
  Steps::apply_areas(*this);

  if (settings_.timezone != old.timezone || settings_.ntp_server != old.ntp_server) {
    sim::configure_time_sync(settings_.timezone.c_str(), settings_.ntp_server.c_str());
  }
  if (!same_screen(settings_, old)) {
    // The character is chosen before the UI is built, here and in factory_reset.
    Steps::choose_character(*this);
    Steps::build_ui(*this);
  }
  Steps::refresh_accessories(*this);

  // apply_brightness skips a level equal to the last one sent; -1 makes it send again.
  brightness_sent_ = -1;
  Steps::apply_brightness(*this);

  if (!announce) return true;
  Steps::note_interaction(*this, sim::millis());
  view_.animator().hop(sim::millis());
  const bool english = settings_.language == "en";
  char line[kSavedLineBytes + 1];
  // A cleared name falls through to the general line. snprintf cuts a name too long for the
  // buffer.
  if (settings_.name != old.name && !settings_.name.empty()) {
    std::snprintf(line, sizeof line, english ? "Call me %s!" : "Ich bin jetzt %s!",
                  settings_.name.c_str());
  } else {
    std::snprintf(line, sizeof line, "%s", english ? "All saved!" : "Alles gespeichert!");
  }
  Steps::play_sound(*this, SoundId::Saved);
  say(line, kSavedLineMs);
  skip_mood_phrase_ = true;
  return true;
}

// Settings and journal are reset independently: if one cannot be removed, its live copy stays and
// the result is false, but the other is still reset and everything is applied again.
bool App::factory_reset() {
  bool stored = true;
  if (Steps::forget_stored(*this, kSettingsKey)) {
    // The network name survives the reset. It needs a new document only when it differs from the
    // default, since otherwise the defaults already say the same.
    const std::string network_name = settings_.network_name;
    settings_ = Settings{};
    settings_.network_name = network_name;
    if (network_name != Settings{}.network_name) stored = Steps::save_settings(*this);
  } else {
    stored = false;
  }

  if (Steps::forget_stored(*this, kJournalKey)) {
    journal_ = Journal{};
    journal_file_kept_ = false;
    pending_album_ = 0;
  } else {
    stored = false;
  }

  Steps::update_mood_params(*this);
  Steps::apply_areas(*this);
  Steps::choose_character(*this);

  brightness_sent_ = -1;
  Steps::apply_brightness(*this);
  Steps::build_ui(*this);
  return stored;
}

bool App::reset_memory() {
  // The journal is cleared in memory, then saved; if saving fails, these two copies undo the reset
  // and nothing else is touched.
  const Journal before = journal_;
  const bool kept_before = journal_file_kept_;
  journal_.reset();
  journal_file_kept_ = false;
  journal_write_failed_ = false;  // a reset asked for is its own event in the log
  if (!save_journal()) {
    journal_ = before;
    journal_file_kept_ = kept_before;
    return false;
  }
  present_ = false;
  pending_album_ = 0;
  bool stored = true;
  if (!settings_.accessories.worn.empty()) {
    // The change is made on a copy and becomes live only once stored. A failure here returns
    // false, yet the journal stays reset.
    Settings next = settings_;
    next.accessories.worn.clear();
    stored = Steps::store_settings(*this, next);
    if (stored) settings_ = next;
  }
  Steps::refresh_accessories(*this);
  Steps::update_mood_params(*this);
  return stored;
}

// --- One area each

void App::Steps::apply_areas(App& app) {
  // Brightness is not part of this list; both callers apply it themselves after clearing
  // brightness_sent_.
  apply_weather(app);
  apply_timer_options(app);
  apply_home_assistant(app);
  apply_calendar(app);
  apply_music(app);
  apply_audio(app);
  apply_adult_scenes(app);
  apply_sleep(app);
}

void App::Steps::apply_audio(App& app) {
  AudioConfig config;
  config.sound_on = app.settings_.sound;
  config.volume = app.settings_.volume;
  config.babble = app.settings_.audio.babble;
  config.night_mute = app.settings_.audio.night_mute;
  config.focus_quiet = app.settings_.audio.focus_quiet;
  sound_engine().configure(config);
  app.ears_.set_sensitivity(app.settings_.audio.ear_sensitivity);
}

void App::Steps::apply_adult_scenes(App& app) {
  app.adult_.enabled = app.settings_.adult.enabled;
  app.adult_.scenes = app.settings_.adult.scenes;
  app.adult_.locked = false;
  // A pending quirk would otherwise outlive the switch and keep may_react_to_music false.
  if (!app.adult_.enabled) app.quirk_pending_ = false;
}

void App::Steps::apply_sleep(App& app) {
  app.sleep_.enabled = app.settings_.mood.sleep;
  app.sleep_.day_min = app.settings_.mood.sleep_day_min;
  app.sleep_.night_min = app.settings_.mood.sleep_night_min;
}

// Reconfigures the timer only when its options text changed, so that a
// running timer keeps running across unrelated settings changes.
void App::Steps::apply_timer_options(App& app) {
  const std::string& text = timer_options_text(app.settings_);
  // The flag forces the first run, when an equal text would not yet mean that the timer was
  // configured. The raw text is compared, so even a change in spacing reconfigures the timer.
  if (app.timer_options_valid_ && app.timer_options_text_ == text) return;
  app.timer_options_text_ = text;
  app.timer_options_valid_ = true;
  TimerOptions options;
  parse_timer_options(text, options);
  app.timer_.apply_settings(options, sim::millis());
}

void App::Steps::apply_brightness(App& app) {
  int level = app.settings_.brightness;
  const bool night = in_quiet_hours(app.current_hour(), app.settings_.mood.night_start_hour,
                                    app.settings_.mood.night_end_hour);
  // Night dimming only ever lowers the level: if kNightBrightness were 20, a setting of 80 would
  // become 20 while 10 would stay 10. Being asleep dims outside the quiet hours as well.
  if (app.settings_.mood.night_dim && (night || app.sleep_.asleep) && level > kNightBrightness) {
    level = kNightBrightness;
  }
  if (level == app.brightness_sent_) return;
  sim::set_brightness(static_cast<uint8_t>(level));
  app.brightness_sent_ = level;
}

void App::Steps::apply_calendar(App& app) {
  CalendarConfig config = build_calendar_config(app.settings_);
  // Local days and clock texts follow the zone the system's local time is in.
  TzRule system_zone;
  // If the system's rule does not parse, the zone from build_calendar_config stays.
  if (parse_posix_tz(sim::system_zone_rule().c_str(), system_zone)) config.tz = system_zone;
  app.calendar_.configure(config, sim::millis());
  configure_reminders(app);
}

}  // namespace vormelind
