#pragma once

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
  void apply_settings(const Settings& settings) override {
    settings_ = settings;
    ++applied;
  }
  void event(uint8_t kind, const char* text) override {
    events.emplace_back(kind, text != nullptr ? text : "(null)");
  }
  const char* mood_name() const override { return mood.c_str(); }
  NetworkStatus network_status() const override { return network; }
  bool scan_networks(std::vector<NetworkEntry>& list) override {
    list.clear();
    return true;
  }
  void connect_network() override {}
  void restart() override { ++restarts; }
  void factory_reset() override {}
  const char* platform_name() const override { return "desktop"; }
  bool update_supported() const override { return false; }
  uint32_t free_heap() const override { return 0; }
  uint32_t random() override { return 0x12345678; }
  uint32_t now_ms() const override { return clock_ms; }

  bool weather(WeatherReport& report) override {
    if (!weather_report) return DeviceControl::weather(report);
    report = *weather_report;
    return true;
  }
  TimerService* timer() override { return timer_service; }
  HaService* home_assistant() override { return ha_service; }
  ClaudeSessions* claude() override { return claude_sessions; }
  CalendarService* calendar() override { return calendar_service; }
  MusicService* music() override { return music_service; }

  Settings settings_;
  NetworkStatus network;
  uint32_t clock_ms = 1000;
  int applied = 0;
  int restarts = 0;
  std::string mood = "happy";
  std::vector<std::pair<int, std::string>> events;  // kind and text of each event()
  std::optional<WeatherReport> weather_report;
  TimerService* timer_service = nullptr;
  HaService* ha_service = nullptr;
  ClaudeSessions* claude_sessions = nullptr;
  CalendarService* calendar_service = nullptr;
  MusicService* music_service = nullptr;
};

}  // namespace vormelind::testing
