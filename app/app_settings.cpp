// The App's live settings: loading, saving, applying them area by area, and
// the factory and memory resets.
#include <cstdio>

#include "app/app.h"
#include "app/quiet_hours.h"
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

constexpr const char* kSettingsKey = "settings";
constexpr const char* kTimerWidget = "timer";

bool same_slot(const WidgetSlot& a, const WidgetSlot& b) {
  return a.widget == b.widget && a.size == b.size && a.settings == b.settings;
}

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
  static const std::string kNoOptions = "{}";
  if (settings.home.widget == kTimerWidget) return settings.home.settings;
  for (const WidgetSlot& page : settings.pages) {
    if (page.widget == kTimerWidget) return page.settings;
  }
  return kNoOptions;
}

}  // namespace

void App::load_settings() {
  if (!ports_.persist) return;
  std::string text;
  if (!sim::storage_read(kSettingsKey, text)) return;
  std::string error;
  if (!parse_settings(text, settings_, &error)) keep_unreadable(kSettingsKey, text, error);
}

void App::keep_unreadable(const char* key, const std::string& text, const std::string& error) {
  const std::string copy = std::string(key) + "-unreadable";
  if (sim::storage_write(copy, text)) {
    sim::log_printf("%s: ignoring stored file (%s), kept as %s.json\n", key, error.c_str(),
                    copy.c_str());
  } else {
    sim::log_printf("%s: ignoring stored file (%s), no copy could be kept\n", key, error.c_str());
  }
}

bool App::store_settings(const Settings& settings) {
  if (!ports_.persist) return true;
  if (sim::storage_write(kSettingsKey, write_settings(settings, true))) return true;
  sim::log_printf("settings: could not write settings.json, the stored settings stay\n");
  return false;
}

bool App::save_settings() { return store_settings(settings_); }

bool App::forget_stored(const char* key) {
  if (!ports_.persist || sim::storage_remove(key)) return true;
  std::string text;
  if (!sim::storage_read(key, text)) return true;  // there was none
  sim::log_printf("%s: could not remove %s.json\n", key, key);
  return false;
}

bool App::apply_settings(const Settings& next, bool announce) {
  // Stored first: what runs is never ahead of what the next start reads.
  if (!store_settings(next)) return false;
  const Settings old = settings_;
  settings_ = next;
  update_mood_params();
  apply_areas();

  if (settings_.timezone != old.timezone || settings_.ntp_server != old.ntp_server) {
    sim::configure_time_sync(settings_.timezone.c_str(), settings_.ntp_server.c_str());
  }
  if (!same_screen(settings_, old)) {
    choose_character();
    build_ui();
  }
  refresh_accessories();

  brightness_sent_ = -1;
  apply_brightness();

  if (!announce) return true;
  note_interaction(sim::millis());
  view_.animator().hop(sim::millis());
  const bool english = settings_.language == "en";
  char line[kSavedLineBytes + 1];
  if (settings_.name != old.name && !settings_.name.empty()) {
    std::snprintf(line, sizeof line, english ? "Call me %s!" : "Ich bin jetzt %s!",
                  settings_.name.c_str());
  } else {
    std::snprintf(line, sizeof line, "%s", english ? "All saved!" : "Alles gespeichert!");
  }
  play_sound(SoundId::Saved);
  say(line, kSavedLineMs);
  skip_mood_phrase_ = true;
  return true;
}

bool App::factory_reset() {
  bool stored = true;
  if (forget_stored(kSettingsKey)) {
    const std::string network_name = settings_.network_name;
    settings_ = Settings{};
    settings_.network_name = network_name;
    if (network_name != Settings{}.network_name) stored = save_settings();
  } else {
    stored = false;
  }

  if (forget_stored(kJournalKey)) {
    journal_ = Journal{};
    journal_file_kept_ = false;
    pending_album_ = 0;
  } else {
    stored = false;
  }

  update_mood_params();
  apply_areas();
  choose_character();

  brightness_sent_ = -1;
  apply_brightness();
  build_ui();
  return stored;
}

bool App::reset_memory() {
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
    Settings next = settings_;
    next.accessories.worn.clear();
    stored = store_settings(next);
    if (stored) settings_ = next;
  }
  refresh_accessories();
  update_mood_params();
  return stored;
}

// --- One area each

void App::apply_areas() {
  apply_weather();
  apply_timer_options();
  apply_home_assistant();
  apply_calendar();
  apply_music();
  apply_audio();
  apply_adult_scenes();
  apply_sleep();
}


void App::apply_audio() {
  AudioConfig config;
  config.sound_on = settings_.sound;
  config.volume = settings_.volume;
  config.babble = settings_.audio.babble;
  config.night_mute = settings_.audio.night_mute;
  config.focus_quiet = settings_.audio.focus_quiet;
  sound_engine().configure(config);
  ears_.set_sensitivity(settings_.audio.ear_sensitivity);
}

void App::apply_adult_scenes() {
  adult_.enabled = settings_.adult.enabled;
  adult_.scenes = settings_.adult.scenes;
  adult_.locked = false;
  if (!adult_.enabled) quirk_pending_ = false;
}

void App::apply_sleep() {
  sleep_.enabled = settings_.mood.sleep;
  sleep_.day_min = settings_.mood.sleep_day_min;
  sleep_.night_min = settings_.mood.sleep_night_min;
}

// Reconfigures the timer only when its options text changed, so that a
// running timer keeps running across unrelated settings changes.
void App::apply_timer_options() {
  const std::string& text = timer_options_text(settings_);
  if (timer_options_valid_ && timer_options_text_ == text) return;
  timer_options_text_ = text;
  timer_options_valid_ = true;
  TimerOptions options;
  parse_timer_options(text, options);
  timer_.apply_settings(options, sim::millis());
}

void App::apply_brightness() {
  int level = settings_.brightness;
  const bool night = in_quiet_hours(current_hour(), settings_.mood.night_start_hour,
                                    settings_.mood.night_end_hour);
  if (settings_.mood.night_dim && (night || sleep_.asleep) && level > kNightBrightness) {
    level = kNightBrightness;
  }
  if (level == brightness_sent_) return;
  sim::set_brightness(static_cast<uint8_t>(level));
  brightness_sent_ = level;
}

void App::apply_calendar() {
  CalendarConfig config = build_calendar_config(settings_);
  // Local days and clock texts follow the zone the system's local time is in.
  TzRule system_zone;
  if (parse_posix_tz(sim::system_zone_rule().c_str(), system_zone)) config.tz = system_zone;
  calendar_.configure(config, sim::millis());
  configure_reminders();
}

}  // namespace vormelind
