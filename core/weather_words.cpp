/*
 * Names weather conditions and statuses by array index, parses condition words from the same
 * array, and sorts conditions into coarser groups. The arrays must keep the order of their
 * enumerations.
 */
#include "core/weather_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kWeatherConditionWords[] = {"unknown", "clear", "partly_cloudy", "cloudy", "fog",
                                                  "drizzle", "rain", "sleet", "snow", "thunder"};
constexpr const char* kWeatherStatusWords[] = {"off", "no_location", "loading", "ok",
                                               "stale", "error", "simulated"};

}  // namespace

const char* weather_condition_name(WeatherCondition v) {
  return word_at(kWeatherConditionWords, idx(v), "unknown");
}
const char* weather_status_name(WeatherStatus v) { return word_at(kWeatherStatusWords, idx(v), "off"); }
bool parse_weather_condition(const char* word, WeatherCondition* out) {
  return parse_word(kWeatherConditionWords, word, out);
}
// Kinds are numbered apart from the enumerators: Thunder is condition 9 but kind 5, and Drizzle
// and Rain share kind 3. Unknown and values outside the enumeration end in the default.
int weather_kind(WeatherCondition c) {
  switch (c) {
    case WeatherCondition::Clear:
    case WeatherCondition::PartlyCloudy: return 0;
    case WeatherCondition::Cloudy: return 1;
    case WeatherCondition::Fog: return 2;
    case WeatherCondition::Drizzle:
    case WeatherCondition::Rain: return 3;
    case WeatherCondition::Sleet:
    case WeatherCondition::Snow: return 4;
    case WeatherCondition::Thunder: return 5;
    default: return -1;
  }
}
// Snow does not count as wet, although weather_kind puts it in one group with Sleet.
bool is_wet_condition(WeatherCondition c) {
  return c == WeatherCondition::Drizzle || c == WeatherCondition::Rain ||
         c == WeatherCondition::Sleet || c == WeatherCondition::Thunder;
}

}  // namespace vormelind
