#pragma once

#include <cstdint>
#include <string>

#include "core/http_fetcher.h"
#include "core/http_result.h"
#include "core/weather_source.h"
#include "weather_calendar/forecast_parser.h"

namespace vormelind {

// What the App takes from the settings' weather section and module switch.
struct WeatherConfig {
  bool enabled = false;
  bool has_location = false;
  double lat = 0.0;  // degrees, north positive
  double lon = 0.0;  // degrees, east positive
};

// Fetches the MET Norway forecast for the configured place and publishes
// the weather of the current hour. Main thread only: the request runs on
// the fetcher's worker behind start/poll, everything else inside update.
class WeatherService : public WeatherSource {
 public:
  // The fetcher is borrowed and may be null (the service then never
  // fetches); a seed of 0 picks a fixed one.
  WeatherService(HttpFetcher* fetcher, uint32_t seed);

  // --- Data source
  const char* name() const override { return "weather"; }
  void update(uint32_t now_ms) override;
  bool has_current() const override { return current().valid; }
  const WeatherNow& current() const override { return current_; }
  WeatherStatus status() const override;
  const char* provider_name() const override { return "MET Norway"; }
  uint32_t revision() const override { return revision_; }

  // --- Control by the App
  void configure(const WeatherConfig& config, uint32_t now_ms);
  // A record replaces the fetched weather until called with null.
  void set_simulated(const WeatherNow* record);
  bool is_simulated() const { return simulated_; }

  // --- Readings for the weather API
  // Seconds since the last successful answer; -1 without data.
  int32_t age_s(uint32_t now_ms) const;
  // Milliseconds until the scheduled request; 0 when none is due or one runs.
  uint32_t next_fetch_in(uint32_t now_ms) const;
  const std::string& last_error() const { return last_error_; }

 private:
  void handle_result(const HttpResult& result, uint32_t now_ms);
  void store_forecast(const HttpResult& result, const WeatherForecast& forecast, uint32_t now_ms);
  void redate_forecast(const HttpResult& result, uint32_t now_ms);
  void succeed(const HttpResult& result, uint32_t now_ms);
  void fail(uint32_t now_ms, const std::string& word, uint32_t least_delay_ms);
  void start_fetch(uint32_t now_ms);
  void publish(uint32_t now_ms);
  uint32_t next_random();
  bool active() const { return config_.enabled && config_.has_location; }

  uint32_t revision_ = 0;
  HttpFetcher* fetcher_;
  uint32_t rng_state_;
  WeatherConfig config_;
  WeatherNow current_;
  WeatherForecast forecast_;
  bool has_data_ = false;
  uint32_t fetched_at_ms_ = 0;
  int64_t server_time_s_ = 0;  // UTC seconds at fetched_at_ms_
  std::string last_modified_;
  uint32_t data_serial_ = 0;  // grows with each stored forecast and change of place
  bool in_flight_ = false;
  bool armed_ = false;
  uint32_t next_fetch_ms_ = 0;
  uint8_t fail_count_ = 0;
  bool has_error_ = false;
  std::string last_error_;
  bool simulated_ = false;
  WeatherNow simulated_now_;
  bool published_valid_ = false;
  int32_t published_hour_ = -1;
  uint32_t published_serial_ = 0;
  uint32_t last_publish_ms_ = 0;
  bool published_once_ = false;
};

// The request address; coordinates travel with two decimals, so two places
// are the same place exactly when their addresses are equal.
std::string met_forecast_url(double lat, double lon);

}  // namespace vormelind
