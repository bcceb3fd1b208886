// The character dresses for the weather and remarks on a change.
#include <array>

#include "app/app_steps.h"
#include "core/mood_words.h"
#include "core/platform_services.h"
#include "core/prop_words.h"
#include "weather_calendar/weather_outfit.h"

namespace vormelind {

namespace {

constexpr uint32_t kWeatherLineMs = 4500;

// Ties a prop to its remark in both languages.
struct WeatherLine {
  Prop prop;
  const char* de;
  const char* en;
};

// The first newly worn prop in this order chooses the remark.
constexpr std::array<WeatherLine, 8> kWeatherLines{{
    {Prop::Thunder, "Oh nein, ein Gewitter!", "Oh no, a thunderstorm!"},
    {Prop::Snow, "Schnee! Endlich Schnee!", "Snow! Finally!"},
    {Prop::Umbrella, "Es regnet. Gut, dass ich einen Schirm hab.",
     "It's raining. Good thing I have an umbrella."},
    {Prop::Warm, "Brrr, ist das kalt!", "Brrr, it's cold!"},
    {Prop::Sunglasses, "Sonne! Wo ist meine Sonnenbrille?", "Sunshine! Where are my sunglasses?"},
    {Prop::Sweat, "Puh, ist das heiß.", "Phew, it's hot."},
    {Prop::Windy, "Hui, ist das windig!", "Whoa, it's windy!"},
    {Prop::Fog, "Ganz schön neblig heute.", "Quite foggy today."},
}};

// Only the low eight bits of the props can bring a remark, so a prop with an enum value of 8 or
// more would stay silent even if it had a line in the table.
constexpr uint16_t kWeatherPropBits = 0xFF;

// The levels count as well as the props: rain_level going from 1 to 2 sets the props again, though
// without a newly worn prop no remark follows.
bool same_outfit(const WeatherOutfit& a, const WeatherOutfit& b) {
  return a.props == b.props && a.rain_level == b.rain_level && a.snow_level == b.snow_level &&
         a.thunder == b.thunder && a.dry_wind == b.dry_wind && a.fog == b.fog &&
         a.wind_level == b.wind_level && a.long_rain == b.long_rain;
}

}  // namespace

void App::Steps::update_weather(App& app, uint32_t now_ms) {
  app.weather_.update(now_ms);
  const int64_t version = app.weather_.revision();
  // The work is done only for a new weather revision or after apply_weather or
  // set_weather_override has asked for it.
  if (!app.weather_reevaluate_ && version == app.weather_version_seen_) return;
  app.weather_reevaluate_ = false;
  app.weather_version_seen_ = version;

  // Copied before outfit_ is replaced, since both the comparison and the remark need the earlier
  // state.
  const WeatherOutfit old_outfit = app.outfit_;
  const bool simulated = app.weather_.is_simulated();
  if (app.settings_.modules.weather || simulated) {
    WeatherThresholds thresholds;
    thresholds.cold_c = app.settings_.weather.cold_c;
    thresholds.hot_c = app.settings_.weather.hot_c;
    thresholds.windy_kmh = app.settings_.weather.windy_kmh;
    app.outfit_ = weather_outfit(app.weather_.current(), thresholds);
  } else {
    // With the module off and nothing simulated the character goes back to the default outfit.
    app.outfit_ = WeatherOutfit{};
  }
  // Stands before the early return below, so the mood follows new weather even when the outfit
  // stays the same.
  update_mood_params(app);

  // Simulated weather is kept out of the journal and so unlocks nothing through it.
  if (app.settings_.modules.weather && !simulated && app.weather_.current().valid) {
    on_unlocked(app, app.journal_.note_weather(app.weather_.current().condition));
  }
  if (same_outfit(old_outfit, app.outfit_)) return;
  app.view_.set_props(app.current_props(), now_ms);
  say_weather_change(app, old_outfit, app.outfit_);
}

void App::Steps::say_weather_change(App& app, const WeatherOutfit& old_outfit,
                                    const WeatherOutfit& new_outfit) {
  // A remark held back here is not made up for later, because outfit_ already holds the new state
  // and the next comparison starts from it.
  if (app.current_page_ != 0 || app.mood_ == Mood::Asleep || app.mood_ == Mood::Tired ||
      app.pomodoro_focus_) {
    return;
  }
  // Keeps the bits that are set now and were not before: old 0b0001 and new 0b0101 leave 0b0100.
  // Taking a prop off therefore brings no remark.
  const uint16_t fresh = new_outfit.props & ~old_outfit.props & kWeatherPropBits;
  const bool english = app.settings_.language == "en";
  for (const WeatherLine& line : kWeatherLines) {
    if ((fresh & (1u << static_cast<uint8_t>(line.prop))) == 0) continue;
    app.say(english ? line.en : line.de, kWeatherLineMs);
    app.skip_mood_phrase_ = true;
    return;
  }
}

}  // namespace vormelind
