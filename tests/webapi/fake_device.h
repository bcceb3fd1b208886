/*
 * Provides an in-memory device for tests of code that works on the device interface. Public fields
 * serve both ways: a test sets some of them to choose the answers, and the methods count or record
 * calls in others. One switch makes the storing operations fail together, which lets error paths
 * be tried without real storage.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "webapi/device_control.h"

namespace vormelind::testing {

// A device with the required operations; an optional feature answers with
// what the test hands it and keeps the interface's own answer otherwise.
// The clock is set by the test.
class FakeDevice : public DeviceControl {
 public:
  const Settings& settings() const override { return settings_; }
  bool apply_settings(const Settings& settings) override {
    // Refuses before anything is touched, so after a failure the settings and the counter are as
    // they were.
    if (storage_fails) return false;
    settings_ = settings;
    ++applied;
    return true;
  }
  void event(uint8_t kind, const char* text) override {
    // A null text is recorded as "(null)", since building a std::string from a null pointer is
    // undefined.
    events.emplace_back(kind, text != nullptr ? text : "(null)");
  }
  const char* mood_name() const override { return mood.c_str(); }
  NetworkStatus network_status() const override { return network; }
  bool scan_networks(std::vector<NetworkEntry>& list) override {
    // The list is filled even when the scan is reported as unfinished, so callers must go by the
    // return value.
    list = scan_results;
    return scan_done;
  }
  void connect_network() override { ++connects; }
  void restart() override { ++restarts; }
  bool factory_reset() override {
    if (storage_fails) return false;
    ++factory_resets;
    return true;
  }
  const char* platform_name() const override { return "desktop"; }
  bool update_supported() const override { return firmware.has_value(); }
  uint32_t free_heap() const override { return 0; }
  // A constant keeps whatever is derived from it the same in every run.
  uint32_t random() override { return 0x12345678; }
  uint32_t now_ms() const override { return clock_ms; }

  bool weather(WeatherReport& report) override {
    // Without a report the interface's own default answers, so the fake doesn't repeat it.
    if (!weather_report) return DeviceControl::weather(report);
    report = *weather_report;
    return true;
  }
  TimerService* timer() override { return timer_service; }
  HaService* home_assistant() override { return ha_service; }
  ClaudeSessions* claude() override { return claude_sessions; }
  CalendarService* calendar() override { return calendar_service; }
  MusicService* music() override { return music_service; }

  // --- Device routes
  bool audio(AudioReport& report) override {
    if (!fill_audio) return DeviceControl::audio(report);
    fill_audio(report);
    return true;
  }
  bool play_test_sound(const char* name, const char* text, uint8_t volume) override {
    if (!fill_audio) return DeviceControl::play_test_sound(name, text, volume);
    // Recorded before the result is known, so a sound that doesn't play is listed too. Both texts
    // become std::string and must not be null.
    sound_tests.push_back({name, text, volume});
    return plays;
  }
  const Journal* journal() const override { return journal_record; }
  bool reset_memory() override {
    if (storage_fails) return false;
    ++memory_resets;
    // The journal is optional; the worn accessories are cleared with or without one.
    if (journal_record != nullptr) journal_record->reset();
    worn = 0;
    return true;
  }
  uint32_t shown_accessories() const override { return worn; }
  VoiceClient* voice() override { return voice_client; }
  bool adult_locked() const override { return adult_scenes_locked; }
  const char* build_id() const override { return build.c_str(); }
  bool firmware_info(FirmwareInfo& info) const override {
    // With firmware set but not readable, the device claims to support updates and still fails to
    // report on them.
    if (!firmware || !firmware_readable) return false;
    info = *firmware;
    return true;
  }
  bool firmware_rollback(std::string* error) override {
    // Counts the attempts, including refused ones.
    ++rollbacks;
    if (rollback_error.empty()) return true;
    // The word "-" means a failure that leaves the caller's text unchanged; a null pointer is
    // accepted as well.
    if (error != nullptr && rollback_error != "-") *error = rollback_error;
    return false;
  }

  Settings settings_;
  NetworkStatus network;
  uint32_t clock_ms = 1000;
  int applied = 0;
  bool storage_fails = false;  // every store is refused and changes nothing
  int restarts = 0;
  std::string mood = "happy";
  std::vector<std::pair<int, std::string>> events;  // kind and text of each event()
  std::optional<WeatherReport> weather_report;
  // The service pointers are borrowed: the test owns the objects and must keep them alive while
  // the device is used. Null stands for a missing feature.
  TimerService* timer_service = nullptr;
  HaService* ha_service = nullptr;
  ClaudeSessions* claude_sessions = nullptr;
  CalendarService* calendar_service = nullptr;
  MusicService* music_service = nullptr;

  // --- Device routes
  struct SoundTest {
    std::string sound;
    std::string text;
    int volume;
  };
  std::vector<NetworkEntry> scan_results;
  bool scan_done = true;
  int connects = 0;
  int factory_resets = 0;
  std::function<void(AudioReport&)> fill_audio;  // none: a device without audio
  bool plays = true;  // with audio: whether a test sound plays
  std::vector<SoundTest> sound_tests;
  Journal* journal_record = nullptr;
  int memory_resets = 0;
  uint32_t worn = 0;
  VoiceClient* voice_client = nullptr;
  bool adult_scenes_locked = false;
  std::string build;
  std::optional<FirmwareInfo> firmware;  // set: a device that updates itself
  bool firmware_readable = true;
  int rollbacks = 0;
  std::string rollback_error = "not_supported";  // empty: succeeds; "-": fails without a word
};

}  // namespace vormelind::testing
