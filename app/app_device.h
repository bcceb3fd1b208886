#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/network_port.h"
#include "webapi/device_control.h"

namespace vormelind {

// The web API's door into the App. Device-only features go to the network
// port. It keeps no state: every answer is read at the moment of the call,
// on the main thread. Owns neither the App nor the port.
class AppDevice final : public DeviceControl {
 public:
  AppDevice(App* app, NetworkPort* port) : app_(app), port_(port) {}

  const Settings& settings() const override;
  // Announced unless the Wi-Fi credentials or the access password changed.
  bool apply_settings(const Settings& settings) override;
  void event(uint8_t kind, const char* text) override;
  const char* mood_name() const override;
  NetworkStatus network_status() const override;
  bool scan_networks(std::vector<NetworkEntry>& list) override;
  void connect_network() override;
  void restart() override;
  bool factory_reset() override;
  const char* platform_name() const override;
  bool update_supported() const override;
  uint32_t free_heap() const override;
  uint32_t random() override;
  uint32_t now_ms() const override;

  bool weather(WeatherReport& report) override;
  TimerService* timer() override;
  HaService* home_assistant() override;
  bool audio(AudioReport& report) override;
  bool play_test_sound(const char* name, const char* text, uint8_t volume) override;
  ClaudeSessions* claude() override;
  uint16_t status_icons() const override;
  bool fireworks_active() const override;
  const Journal* journal() const override;
  bool reset_memory() override;
  uint32_t shown_accessories() const override;
  VoiceClient* voice() override;
  CalendarService* calendar() override;
  MusicService* music() override;
  bool adult_locked() const override;
  const char* build_id() const override;
  bool firmware_info(FirmwareInfo& info) const override;
  bool firmware_rollback(std::string* error) override;

 private:
  App* app_;
  NetworkPort* port_;
};

}  // namespace vormelind
