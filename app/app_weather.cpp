/*
 * Feeds the weather member either from the settings or from a simulated weather parsed out of a
 * text spec, and flags a re-evaluation after each change.
 */
#include <string>

#include "app/app.h"
#include "core/platform_services.h"
#include "weather_calendar/simulated_weather.h"

namespace vormelind {

void App::apply_weather() {
  WeatherConfig config;
  config.enabled = settings_.modules.weather;
  config.has_location = settings_.weather.has_location;
  config.lat = settings_.weather.lat;
  config.lon = settings_.weather.lon;
  weather_.configure(config, sim::millis());
  weather_reevaluate_ = true;
}

void App::set_weather_override(const WeatherNow* weather) {
  weather_.set_simulated(weather);
  weather_reevaluate_ = true;
}

// A null or empty spec removes the override and counts as success. A spec that can't be parsed
// returns false and leaves the current override in place.
bool apply_weather_spec(App& app, const char* spec, std::string& error) {
  if (spec == nullptr || spec[0] == '\0') {
    app.set_weather_override(nullptr);
    return true;
  }
  WeatherNow weather;
  if (!parse_weather_spec(spec, weather, &error)) return false;
  app.set_weather_override(&weather);
  return true;
}

}  // namespace vormelind
