#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/network_port.h"
#include "core/settings.h"
#include "core/weather_now.h"
#include "core/weather_outfit.h"

// The web API's only door into the device. Every device provides the
// operations up to now_ms; from weather on an operation is optional and the
// base answers that the feature is not available here. All calls come from
// web API handlers on the main thread.
namespace vormelind {

class TimerService;
class HaService;
class ClaudeSessions;
class VoiceClient;
class CalendarService;
class MusicService;

// What weather() fills; the defaults are what a device without weather shows.
struct WeatherReport {
  WeatherStatus status = WeatherStatus::Off;
  WeatherNow now;
  WeatherOutfit outfit;
  std::string provider;  // the attribution, "MET Norway"
  int32_t age_s = -1;    // -1 without data
  uint32_t next_fetch_s = 0;
  std::string error;  // the last error word, empty after a success
};

// What audio() fills; fields it does not write keep the caller's values.
struct AudioReport {
  bool speaker = false;
  bool playing = false;
  bool microphone = false;
  bool listening = false;
  float level_db = 0;
  float floor_db = 0;
  float threshold_db = 0;
  bool music = false;
  uint32_t beat_ms = 0;
  bool silent = false;
  std::string last_event;  // written only after a sound event
  uint32_t last_event_age_s = 0;
};

class DeviceControl {
 public:
  virtual ~DeviceControl() = default;

  virtual const Settings& settings() const = 0;
  // Takes a complete, already validated record; stores and applies it.
  // False when it could not be stored: then nothing has changed.
  virtual bool apply_settings(const Settings& settings) = 0;
  // kind 0 focus on (text: the owner), 1 focus off, 2 an assistant task
  // finished; text may be null for 1 and 2.
  virtual void event(uint8_t kind, const char* text) = 0;
  virtual const char* mood_name() const = 0;
  virtual NetworkStatus network_status() const = 0;
  virtual bool scan_networks(std::vector<NetworkEntry>& list) = 0;
  virtual void connect_network() = 0;
  virtual void restart() = 0;
  // False when a stored document could not be removed or written.
  virtual bool factory_reset() = 0;
  virtual const char* platform_name() const = 0;
  virtual bool update_supported() const = 0;
  virtual uint32_t free_heap() const = 0;
  virtual uint32_t random() = 0;
  virtual uint32_t now_ms() const = 0;

  // Optional features.
  virtual bool weather(WeatherReport& report);
  virtual TimerService* timer();
  virtual HaService* home_assistant();
  virtual bool audio(AudioReport& report);
  virtual bool play_test_sound(const char* name, const char* text, uint8_t volume);
  virtual ClaudeSessions* claude();
  // Bit i: assistant activity i is shown next to the character.
  virtual uint16_t status_icons() const;
  virtual bool fireworks_active() const;
  virtual const Journal* journal() const;
  // False when the emptied journal could not be stored: nothing changed.
  virtual bool reset_memory();
  // Bit i: row i of the accessory table is worn.
  virtual uint32_t shown_accessories() const;
  virtual VoiceClient* voice();
  virtual CalendarService* calendar();
  virtual MusicService* music();
  virtual bool adult_locked() const;
  virtual const char* build_id() const;
  virtual bool firmware_info(FirmwareInfo& info) const;
  // error, when given, receives the error word of a failure.
  virtual bool firmware_rollback(std::string* error);
};

}  // namespace vormelind
