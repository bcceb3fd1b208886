/*
 * Stateless weather calculations: symbol codes to conditions, the sun's height, felt temperature
 * and rounding for display. Each public function depends on its arguments alone, so they can be
 * called in any order. Temperatures come in as Celsius and wind as m/s; where a formula needs
 * Fahrenheit or km/h, the conversion happens inside.
 */
#include "weather_calendar/weather_math.h"

#include <cmath>
#include <string_view>

namespace vormelind {
namespace {

constexpr size_t kMaxSymbolStem = 47;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

struct Suffix {
  std::string_view text;
  bool is_day;
};
constexpr Suffix kSuffixes[] = {{"_day", true}, {"_night", false}, {"_polartwilight", false}};

// The order of the tests decides: "lightrainshowersandthunder" must meet "thunder" before "rain",
// and the "lightrain" prefix must be tested before plain "rain", or drizzle would come out as
// rain.
WeatherCondition stem_to_condition(std::string_view stem) {
  const auto contains = [&](std::string_view part) {
    return stem.find(part) != std::string_view::npos;
  };
  if (contains("thunder")) return WeatherCondition::Thunder;
  if (contains("snow")) return WeatherCondition::Snow;
  if (contains("sleet")) return WeatherCondition::Sleet;
  if (stem.starts_with("lightrain")) return WeatherCondition::Drizzle;
  if (contains("rain")) return WeatherCondition::Rain;
  if (stem == "fog") return WeatherCondition::Fog;
  if (stem == "partlycloudy" || stem == "fair") return WeatherCondition::PartlyCloudy;
  if (stem == "cloudy") return WeatherCondition::Cloudy;
  if (stem == "clearsky") return WeatherCondition::Clear;
  return WeatherCondition::Unknown;
}

// fmod keeps the sign, so dates before 2000 can give negative angles; that does no harm, as the
// results end up in sines and cosines.
double degrees_mod_360(double value) { return std::fmod(value, 360.0); }

}  // namespace

WeatherCondition symbol_to_condition(const char* symbol, bool* is_day, bool* has_suffix) {
  std::string_view stem(symbol);
  for (const Suffix& suffix : kSuffixes) {
    if (!stem.ends_with(suffix.text)) continue;
    stem.remove_suffix(suffix.text.size());
    // Checked before the two flags are written, so an overlong stem leaves them untouched.
    if (stem.size() > kMaxSymbolStem) return WeatherCondition::Unknown;
    if (is_day != nullptr) *is_day = suffix.is_day;
    if (has_suffix != nullptr) *has_suffix = true;
    return stem_to_condition(stem);
  }
  if (stem.size() > kMaxSymbolStem) return WeatherCondition::Unknown;
  return stem_to_condition(stem);
}

float sun_elevation(double lat, double lon, int64_t utc_s) {
  // Days since 1 January 2000, 12:00 UTC, which lies 10957.5 days after the Unix epoch: 946728000
  // s gives d = 0.
  const double d = static_cast<double>(utc_s) / 86400.0 - 10957.5;
  const double g = degrees_mod_360(357.529 + 0.98560028 * d) * kDegToRad;
  const double q = degrees_mod_360(280.459 + 0.98564736 * d);
  const double ecliptic = (q + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kDegToRad;
  const double obliquity = (23.439 - 0.00000036 * d) * kDegToRad;
  // atan2 with both parts keeps the right ascension in the correct quadrant, which a plain
  // arctangent would lose.
  const double ra = std::atan2(std::cos(obliquity) * std::sin(ecliptic), std::cos(ecliptic));
  const double declination = std::asin(std::sin(obliquity) * std::sin(ecliptic));
  const double sidereal = degrees_mod_360(280.46061837 + 360.98564736629 * d);
  const double hour_angle = (sidereal + lon) * kDegToRad - ra;
  const double phi = lat * kDegToRad;
  // This is the geometric height; refraction near the horizon is not added.
  const double elevation = std::asin(std::sin(phi) * std::sin(declination) +
                                     std::cos(phi) * std::cos(declination) * std::cos(hour_angle));
  return static_cast<float>(elevation / kDegToRad);
}

float feels_like(float t, float wind_ms, float rh) {
  if (t <= 10.0f) {
    const float v = wind_ms * 3.6f;
    if (v > 4.8f) {
      const float p = std::pow(v, 0.16f);
      // The wind chill formula expects km/h: -5 degrees with 10 km/h gives about -9.3.
      return 13.12f + 0.6215f * t - 11.37f * p + 0.3965f * t * p;
    }
    return t;
  }
  if (t >= 27.0f && rh >= 40.0f) {
    const float f = t * 9.0f / 5.0f + 32.0f;
    // The NWS Rothfusz regression, in Fahrenheit.
    const float hi = -42.379f + 2.04901523f * f + 10.14333127f * rh - 0.22475541f * f * rh -
                     0.00683783f * f * f - 0.05481717f * rh * rh + 0.00122874f * f * f * rh +
                     0.00085282f * f * rh * rh - 0.00000199f * f * f * rh * rh;
    const float hi_c = (hi - 32.0f) * 5.0f / 9.0f;
    // Near its lower limit the regression can fall below the air temperature: 27 degrees at 40 %
    // gives about 26.9, so the result is held at 27.
    return hi_c > t ? hi_c : t;
  }
  return t;
}

int celsius_to_display(float celsius, bool fahrenheit) {
  // Converting before rounding matters: 20.4 degrees becomes 68.72 and shows 69, while rounding
  // first would show 68.
  const float value = fahrenheit ? celsius * 9.0f / 5.0f + 32.0f : celsius;
  return static_cast<int>(std::lround(value));
}

}  // namespace vormelind
