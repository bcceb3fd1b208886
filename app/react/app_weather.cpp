/*
 * Hands the weather settings, or a simulated weather given as text, to the weather source and sets
 * weather_reevaluate_, so that the next update_weather works out the outfit even if the revision
 * has not moved.
 */
#include <string>

#include "app/app_steps.h"
#include "core/platform_services.h"
#include "weather_calendar/simulated_weather.h"

namespace vormelind {

void App::Steps::apply_weather(App& app) {
  WeatherConfig config;
  config.enabled = app.settings_.modules.weather;
  config.has_location = app.settings_.weather.has_location;
  config.lat = app.settings_.weather.lat;
  config.lon = app.settings_.weather.lon;
  app.weather_.configure(config, sim::millis());
  app.weather_reevaluate_ = true;
}

void App::Steps::set_weather_override(App& app, const WeatherNow* weather) {
  app.weather_.set_simulated(weather);
  app.weather_reevaluate_ = true;
}

// A null or empty spec ends the simulation; one that cannot be parsed returns false and leaves the
// current weather alone.
bool apply_weather_spec(App& app, const char* spec, std::string& error) {
  if (spec == nullptr || spec[0] == '\0') {
    App::Steps::set_weather_override(app, nullptr);
    return true;
  }
  WeatherNow weather;
  if (!parse_weather_spec(spec, weather, &error)) return false;
  App::Steps::set_weather_override(app, &weather);
  return true;
}

}  // namespace vormelind
