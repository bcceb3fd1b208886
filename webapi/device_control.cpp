/*
 * Supplies the answers of a device that lacks the optional features, so a concrete device
 * overrides only what it has. Absence shows as false, a null pointer, an empty text or a zero bit
 * mask, and callers must check for null before using a service.
 */
#include "webapi/device_control.h"

namespace vormelind {

bool DeviceControl::weather(WeatherReport& /*report*/) { return false; }
TimerService* DeviceControl::timer() { return nullptr; }
HaService* DeviceControl::home_assistant() { return nullptr; }
bool DeviceControl::audio(AudioReport& /*report*/) { return false; }

bool DeviceControl::play_test_sound(const char* /*name*/, const char* /*text*/,
                                    uint8_t /*volume*/) {
  return false;
}

ClaudeSessions* DeviceControl::claude() { return nullptr; }
uint16_t DeviceControl::status_icons() const { return 0; }
bool DeviceControl::fireworks_active() const { return false; }
const Journal* DeviceControl::journal() const { return nullptr; }
// With no journal there is nothing to empty, hence true. A device that overrides journal() needs
// its own version, or success is reported with nothing cleared.
bool DeviceControl::reset_memory() { return true; }
uint32_t DeviceControl::shown_accessories() const { return 0; }
VoiceClient* DeviceControl::voice() { return nullptr; }
CalendarService* DeviceControl::calendar() { return nullptr; }
MusicService* DeviceControl::music() { return nullptr; }
bool DeviceControl::adult_locked() const { return false; }
const char* DeviceControl::build_id() const { return ""; }
bool DeviceControl::firmware_info(FirmwareInfo& /*info*/) const { return false; }

bool DeviceControl::firmware_rollback(std::string* error) {
  if (error != nullptr) *error = "not_supported";
  return false;
}

}  // namespace vormelind
