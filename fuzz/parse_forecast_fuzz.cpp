// libFuzzer entry: any bytes as a forecast answer. A refused answer must
// leave the forecast alone and name its fault; an accepted one must hold
// consecutive hours and every current-weather record must be readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "weather_calendar/forecast_parser.h"
#include "weather_calendar/forecast_times.h"
#include "weather_calendar/simulated_weather.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  const char* text = reinterpret_cast<const char*>(data);
  WeatherForecast forecast;
  forecast.count = -1;
  std::string error;
  if (!parse_forecast(text, size, forecast, &error)) {
    if (forecast.count != -1 || error.empty()) std::abort();
  } else {
    if (forecast.count < 1 || forecast.count > kForecastHours) std::abort();
    for (int32_t i = 0; i < forecast.count; ++i) {
      if (i > 0 && forecast.hours[i].time != forecast.hours[i - 1].time + 3600) std::abort();
      const WeatherNow now = make_weather_now(forecast, i);
      if (!now.valid || now.rain_hours > forecast.count - i) std::abort();
    }
  }
  // The same bytes as header dates and as a weather spec.
  const std::string line(text, size);
  int64_t seconds = 0;
  parse_http_date(line.c_str(), seconds);
  parse_iso_time(line.c_str(), seconds);
  WeatherNow simulated;
  parse_weather_spec(line.c_str(), simulated, &error);
  return 0;
}
