/*
 * Forwards each request to the App, the network port or the platform services and hands back their
 * answer. Reports are filled field by field from the live services when asked for. The pointers
 * given out lead to objects reached through the App, so a caller must not use them after the App
 * is gone. Only applying settings, the factory reset and the voice getter make a decision of their
 * own.
 */
#include "app/app_device.h"

#include "character/sound/sound_engine.h"
#include "core/platform_services.h"
#include "core/build_id.h"

namespace vormelind {

namespace {

// A change of these is applied without the spoken confirmation.
bool same_credentials(const Settings& a, const Settings& b) {
  // All three values must match; a difference in one is enough for false.
  return a.wifi.ssid == b.wifi.ssid && a.wifi.password == b.wifi.password &&
         a.security.password_hash == b.security.password_hash;
}

}  // namespace

const Settings& AppDevice::settings() const { return app_->settings(); }

bool AppDevice::apply_settings(const Settings& settings) {
  // The comparison is made before the App is called, so it still sees the old settings. A new
  // language alone passes true, a new Wi-Fi password passes false.
  return app_->apply_settings(settings, same_credentials(settings, app_->settings()));
}

void AppDevice::event(uint8_t kind, const char* text) { app_->event(kind, text); }

const char* AppDevice::mood_name() const { return vormelind::mood_name(app_->mood()); }

NetworkStatus AppDevice::network_status() const { return port_->status(); }

bool AppDevice::scan_networks(std::vector<NetworkEntry>& list) { return port_->scan(list); }

void AppDevice::connect_network() { port_->connect(); }

void AppDevice::restart() { port_->restart(); }

bool AppDevice::factory_reset() {
  // A failed reset must not restart the device: the caller gets false and everything keeps
  // running.
  if (!app_->factory_reset()) return false;
  port_->restart();
  return true;
}

const char* AppDevice::platform_name() const { return port_->platform_name(); }

bool AppDevice::update_supported() const { return port_->update_supported(); }

uint32_t AppDevice::free_heap() const { return sim::internal_free_bytes(); }

uint32_t AppDevice::random() { return sim::random_u32(); }

uint32_t AppDevice::now_ms() const { return sim::millis(); }

TimerService* AppDevice::timer() { return &app_->timer(); }

HaService* AppDevice::home_assistant() { return &app_->home_assistant(); }

bool AppDevice::weather(WeatherReport& report) {
  const WeatherService& service = app_->weather();
  // One reading of the clock serves both the age and the next fetch, so the two values belong to
  // the same moment.
  const uint32_t now_ms = sim::millis();
  report.status = service.status();
  report.now = service.current();
  report.outfit = app_->outfit();
  report.provider = service.provider_name();
  report.age_s = service.age_s(now_ms);
  // Milliseconds become whole seconds and the rest is dropped: 1999 gives 1.
  report.next_fetch_s = service.next_fetch_in(now_ms) / 1000;
  report.error = service.last_error();
  // The result does not tell of a failed fetch; that shows in the status and error fields.
  return true;
}

bool AppDevice::audio(AudioReport& report) {
  report.speaker = sim::speaker_available();
  report.playing = sound_engine().busy();
  report.microphone = sim::mic_available();
  return true;
}

bool AppDevice::play_test_sound(const char* name, const char* text, uint8_t volume) {
  return app_->play_test_sound(name, text, volume);
}

ClaudeSessions* AppDevice::claude() { return &app_->claude(); }

uint16_t AppDevice::status_icons() const { return app_->status_icons(); }

bool AppDevice::fireworks_active() const { return app_->fireworks_active(); }

const Journal* AppDevice::journal() const { return &app_->journal(); }

bool AppDevice::reset_memory() { return app_->reset_memory(); }

uint32_t AppDevice::shown_accessories() const { return app_->shown_accessories(); }

VoiceClient* AppDevice::voice() {
  // Null stands for an App that was given no voice transport, so callers must check the pointer
  // before use.
  return app_->ports().voice != nullptr ? &app_->voice() : nullptr;
}

CalendarService* AppDevice::calendar() { return &app_->calendar(); }

MusicService* AppDevice::music() { return &app_->music(); }

bool AppDevice::adult_locked() const { return app_->adult().locked; }

const char* AppDevice::build_id() const { return kBuildId; }

bool AppDevice::firmware_info(FirmwareInfo& info) const { return port_->firmware_info(info); }

bool AppDevice::firmware_rollback(std::string* error) { return port_->rollback(error); }

}  // namespace vormelind
