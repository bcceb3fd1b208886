/*
 * Answers the audio page's two requests: the report on sound output and ears, and the sound test.
 * Any path other than the test path gets the report, put together from what the device measures
 * and what the settings ask for. The test accepts a JSON body with either a sound or a text and
 * hands it to the device to play. Both use the same rule for the adult sounds, so one that the
 * list leaves out is refused by the test as well.
 */
#include <cmath>

#include "core/json.h"
#include "core/settings_checks.h"
#include "core/sound_words.h"
#include "core/text_helpers.h"
#include "webapi/web_api.h"

// The sound output and the ears as the audio page shows them, and the
// sound test that lets the user try a sound or a spoken text.
namespace vormelind {

namespace {

constexpr const char* kAudioTestPath = "/api/audio/test";
constexpr float kSilenceDb = -120.0f;
// Counted in bytes, not characters: an umlaut takes two in UTF-8, so 60 umlauts already fill it.
constexpr size_t kMaxTestTextBytes = 120;
constexpr int32_t kMaxTestVolume = 100;

// One decimal, halves away from zero. Computed in float, as the meter
// measures, so -42.35 dB shows as -42.4.
double one_decimal(float db) {
  const float scaled = db * 10.0f;
  // trunc cuts toward zero, so the half is first added away from zero: 3.14 becomes 31.4, 31.9, 31
  // and then 3.1. Dividing by a double gives the double closest to that decimal, which keeps the
  // float's stray digits out of the JSON.
  return std::trunc(scaled < 0 ? scaled - 0.5f : scaled + 0.5f) / 10.0;
}

// The adult sounds exist only while the adult section is on and unlocked.
bool adult_sounds_allowed(DeviceControl& device) {
  return device.settings().adult.enabled && !device.adult_locked();
}

// "available" and "playing" are what the device reports, "enabled" and "volume" what the settings
// ask for; the two can differ, as with sound enabled on a device without a speaker.
Json output_object(const AudioReport& report, const Settings& settings) {
  Json output = Json::object();
  output["available"] = report.speaker;
  output["enabled"] = settings.sound;
  output["volume"] = static_cast<uint32_t>(settings.volume);
  output["playing"] = report.playing;
  return output;
}

Json ears_object(const AudioReport& report, const Settings& settings) {
  Json ears = Json::object();
  ears["available"] = report.microphone;
  ears["enabled"] = settings.audio.ears;
  ears["listening"] = report.listening;
  ears["sensitivity"] = static_cast<uint32_t>(settings.audio.ear_sensitivity);
  // While the ears are not listening the three levels are null, so that no preset or old number
  // passes for a measurement.
  auto level = [&](float db) { return report.listening ? Json(one_decimal(db)) : Json(nullptr); };
  ears["level_db"] = level(report.level_db);
  ears["floor_db"] = level(report.floor_db);
  ears["threshold_db"] = level(report.threshold_db);
  ears["music"] = report.music;
  ears["beat_ms"] = report.beat_ms;
  ears["silent"] = report.silent;
  // The age is written only with an event, so the event decides both.
  const bool heard = !report.last_event.empty();
  ears["last_event"] = heard ? Json(report.last_event) : Json(nullptr);
  // An age of -1 goes with a null event and leaves 0 free for one heard just now.
  ears["last_event_age_s"] = heard ? Json(report.last_event_age_s) : Json(-1);
  return ears;
}

// One test sound's members, examined in body order.
struct SoundTest {
  // An empty sound or text stands for a member that was not sent, which is why an empty text is
  // refused while reading.
  std::string sound;
  std::string text;
  uint8_t volume = 0;  // 0: the device's current volume
};

bool read_sound_test(const Json& body, bool adult_allowed, SoundTest& test, FieldError& error) {
  for (const auto& [key, value] : body.items()) {
    if (key == "sound") {
      if (!value.is_string()) return field_failure(error, key, "type");
      SoundId id = SoundId::None;
      // A known adult sound that is not allowed gets the same "unknown" as an invented name, so
      // the answer does not reveal that it exists.
      if (!parse_sound(whole_c_str(value.get_ref<const std::string&>()), &id) ||
          (is_adult_sound(id) && !adult_allowed)) {
        return field_failure(error, key, "unknown");
      }
      test.sound = value.get<std::string>();
    } else if (key == "text") {
      if (!value.is_string()) return field_failure(error, key, "type");
      const std::string& text = value.get_ref<const std::string&>();
      if (text.empty()) return field_failure(error, key, "empty");
      if (text.size() > kMaxTestTextBytes) return field_failure(error, key, "too_long");
      test.text = text;
    } else if (key == "volume") {
      // The range has to be checked before the cast to eight bits, where 300 would turn into 44.
      // It starts at 1 because 0 means the current volume.
      if (!check_number_range(&value, 1, kMaxTestVolume, key, error)) return false;
      test.volume = static_cast<uint8_t>(value.get<int32_t>());
    } else {
      return field_failure(error, key, "unknown");
    }
  }
  return true;
}

}  // namespace

ApiResponse WebApi::handle_audio(const ApiRequest& request) {
  ApiResponse response;
  if (request.path != kAudioTestPath) {
    AudioReport report;
    // Preset for a device that leaves the levels unwritten.
    report.level_db = kSilenceDb;
    report.floor_db = kSilenceDb;
    if (!device_->audio(report)) return error_response(501, "not_supported");
    const Settings& settings = device_->settings();
    const bool adult_allowed = adult_sounds_allowed(*device_);
    Json sounds = Json::array();
    for (int id = 1; id < kSoundCount; ++id) {
      const SoundId sound = static_cast<SoundId>(id);
      if (!is_adult_sound(sound) || adult_allowed) sounds.push_back(sound_name(sound));
    }
    Json answer = Json::object();
    answer["output"] = output_object(report, settings);
    answer["ears"] = ears_object(report, settings);
    answer["sounds"] = std::move(sounds);
    send_json(response, 200, answer);
    return response;
  }

  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
    return error_response(400, "invalid_json");
  }
  SoundTest test;
  FieldError error;
  if (!read_sound_test(body, adult_sounds_allowed(*device_), test, error)) {
    return refusal_response(error.field, error.reason);
  }
  // Both sides are equal when neither member was sent and also when both were. A sound alone
  // compares false with true and passes.
  if (test.sound.empty() == test.text.empty()) {
    return error_response(400, "invalid", "sound", "sound_or_text");
  }
  // The member that was not sent goes along as an empty string, and a volume that was not sent as
  // 0.
  if (!device_->play_test_sound(test.sound.c_str(), test.text.c_str(), test.volume)) {
    return error_response(501, "not_supported");
  }
  send_ok(response);
  return response;
}

}  // namespace vormelind
