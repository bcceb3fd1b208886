/*
 * Keeps a forecast for one place fresh and offers the record of its current hour. update drives
 * everything: it polls a running request, starts a new one when the schedule allows, and publishes
 * about once a second. Answers pass through handle_result to succeed or fail, which both set the
 * time of the next request. publish picks the hour by adding the local time since the answer to
 * the server's time, and raises the revision when its choice changes. configure and set_simulated
 * change the inputs and publish at once.
 */
#include "weather_calendar/weather_service.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/deadline.h"
#include "core/platform_services.h"
#include "core/version.h"
#include "core/xorshift32.h"
#include "weather_calendar/forecast_times.h"

namespace vormelind {
namespace {

constexpr const char* kForecastAddress =
    "https://api.met.no/weatherapi/locationforecast/2.0/compact";
// MET Norway asks every client to name itself and a way to reach its maker.
// The project has no public address yet; it goes here when it has one.
constexpr std::string_view kMakerAddress = "";
constexpr size_t kMaxForecastUrl = 127;

// Xorshift never leaves a state of zero, so a zero seed is replaced by this value.
constexpr uint32_t kDefaultSeed = 0x9e3779b9u;
constexpr uint32_t kFirstFetchDelayMs = 3000;
constexpr uint32_t kBusyRetryMs = 10000;
constexpr uint32_t kDefaultRefreshMs = 1800000;
constexpr int64_t kMinRefreshMs = 900000;
constexpr int64_t kMaxRefreshMs = 3600000;
constexpr uint32_t kRefreshJitterMs = 120000;
constexpr uint32_t kRetryJitterMs = 15000;
constexpr uint32_t kTooManyRequestsPauseMs = 1800000;
constexpr uint32_t kClientErrorPauseMs = 3600000;
constexpr uint32_t kRetryLadderMinutes[] = {1, 2, 5, 10, 20, 30};
constexpr uint8_t kMaxFailCount = 250;
constexpr uint32_t kPublishIntervalMs = 1000;
// One millisecond short of three hours, since the check in publish includes the limit.
constexpr uint32_t kMaxDataAgeMs = 10799999;  // three hours
constexpr int64_t kHourS = 3600;
constexpr int64_t kHalfHourS = 1800;

bool read_http_date(const std::string& text, int64_t& out) {
  return parse_http_date(text.c_str(), out);
}

// The server's own freshness from Date and Expires, kept within 15..60 min.
uint32_t refresh_delay_ms(const HttpResult& result) {
  int64_t date_s = 0, expires_s = 0;
  if (!read_http_date(result.date, date_s) || !read_http_date(result.expires, expires_s) ||
      expires_s <= date_s) {
    return kDefaultRefreshMs;
  }
  // The cap is applied in seconds, before the multiplication, so a far-off Expires can't overflow.
  // A lifetime of 5 minutes is then raised to 15, one of 31 minutes stays 1860000 ms, and two
  // hours become one.
  const int64_t lifetime_ms = std::min(expires_s - date_s, kMaxRefreshMs / 1000) * 1000;
  return static_cast<uint32_t>(std::clamp(lifetime_ms, kMinRefreshMs, kMaxRefreshMs));
}

std::string user_agent() {
  std::string agent = std::string(kProductName) + "/" + kCoreVersion;
  if (!kMakerAddress.empty()) agent.append(" ").append(kMakerAddress);
  return agent;
}

}  // namespace

std::string met_forecast_url(double lat, double lon) {
  // to_chars, unlike printf, always writes a point whatever the C locale says.
  char buffer[160];
  char* end = buffer;
  const auto append_text = [&](const char* text) {
    const size_t n =
        std::min(std::char_traits<char>::length(text), size_t(buffer + sizeof buffer - end));
    end = std::copy_n(text, n, end);
  };
  const auto append_number = [&](double value) {
    // Two fixed decimals turn 59.9139 into "59.91". If the number doesn't fit, end stays where it
    // was and nothing is added.
    const auto written =
        std::to_chars(end, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (written.ec == std::errc()) end = written.ptr;
  };
  append_text(kForecastAddress);
  append_text("?lat=");
  append_number(lat);
  append_text("&lon=");
  append_number(lon);
  return std::string(buffer, std::min(size_t(end - buffer), kMaxForecastUrl));
}

WeatherService::WeatherService(HttpFetcher* fetcher, uint32_t seed)
    : fetcher_(fetcher), rng_state_(seed != 0 ? seed : kDefaultSeed) {}

// The order sets the priority: a simulated record counts even when the service is switched off.
// Data that has grown too old is an Error, while usable data after a failed fetch is Stale.
WeatherStatus WeatherService::status() const {
  if (simulated_) return WeatherStatus::Simulated;
  if (!config_.enabled) return WeatherStatus::Off;
  if (!config_.has_location) return WeatherStatus::NoLocation;
  if (current().valid) return has_error_ ? WeatherStatus::Stale : WeatherStatus::Ok;
  if (has_data_ || has_error_) return WeatherStatus::Error;
  return WeatherStatus::Loading;
}

void WeatherService::update(uint32_t now_ms) {
  if (fetcher_ != nullptr && in_flight_) {
    HttpResult result;
    if (fetcher_->poll(result)) {
      in_flight_ = false;
      handle_result(result, now_ms);
    }
  }
  // At most one request runs at a time. Polling comes first, so an answer has already set the new
  // schedule when this test is made.
  if (fetcher_ != nullptr && !in_flight_ && armed_ && active() &&
      deadline_reached(now_ms, next_fetch_ms_)) {
    start_fetch(now_ms);
  }
  // Unsigned subtraction keeps the interval right when the millisecond counter wraps round.
  if (!published_once_ || now_ms - last_publish_ms_ >= kPublishIntervalMs) publish(now_ms);
}

void WeatherService::start_fetch(uint32_t now_ms) {
  if (!fetcher_->available()) {
    // A missing network is not counted as a failure: neither the retry ladder nor has_error_
    // changes, so without data the status stays Loading.
    next_fetch_ms_ = now_ms + kBusyRetryMs;
    if (!has_data_ && last_error_.empty()) last_error_ = "no_network";
    return;
  }
  HttpRequest request;
  request.url = met_forecast_url(config_.lat, config_.lon);
  request.user_agent = user_agent();
  // Sent only with data in hand, because a 304 answer has no forecast in it and can merely confirm
  // the one already stored.
  if (has_data_) request.if_modified_since = last_modified_;
  if (fetcher_->start(request)) {
    in_flight_ = true;
    // Disarmed until the answer arrives; succeed and fail arm it again.
    armed_ = false;
  } else {
    next_fetch_ms_ = now_ms + kBusyRetryMs;
  }
}

void WeatherService::handle_result(const HttpResult& result, uint32_t now_ms) {
  // An answer for a place or switch that is gone by now.
  if (!active()) return;
  const int status = result.status;
  if (status == 0) {
    fail(now_ms, result.error.empty() ? "network" : result.error, 0);
    return;
  }
  if (status == 200 || status == 203) {
    WeatherForecast forecast;
    std::string word;
    if (!parse_forecast(result.body.data(), result.body.size(), forecast, &word)) {
      fail(now_ms, "parse_" + word, 0);
      return;
    }
    store_forecast(result, forecast, now_ms);
    return;
  }
  // A 304 without stored data has nothing to confirm and ends below as the failure "http_304".
  if (status == 304 && has_data_) {
    redate_forecast(result, now_ms);
    return;
  }
  uint32_t least_delay_ms = 0;
  // 429 also lies in the 4xx range, so it must be tested first to get its 30 minutes instead of an
  // hour.
  if (status == 429) {
    least_delay_ms = kTooManyRequestsPauseMs;
  } else if (status >= 400 && status <= 499) {
    least_delay_ms = kClientErrorPauseMs;
  }
  fail(now_ms, "http_" + std::to_string(status), least_delay_ms);
}

void WeatherService::store_forecast(const HttpResult& result, const WeatherForecast& forecast,
                                    uint32_t now_ms) {
  forecast_ = forecast;
  // Raised before succeed publishes; otherwise publish would see the same hour and serial and keep
  // showing the old forecast's values.
  ++data_serial_;
  has_data_ = true;
  fetched_at_ms_ = now_ms;
  // Without a Date the middle of the first forecast hour is the best guess.
  if (!read_http_date(result.date, server_time_s_))
    server_time_s_ = forecast_.hours[0].time + kHalfHourS;
  last_modified_ = result.last_modified;
  sim::log_printf("weather: forecast of %d hours\n", static_cast<int>(forecast_.count));
  succeed(result, now_ms);
}

// The forecast itself is unchanged, so data_serial_ stays and a new record appears only if the
// hour or validity changes.
void WeatherService::redate_forecast(const HttpResult& result, uint32_t now_ms) {
  if (!read_http_date(result.date, server_time_s_))
    server_time_s_ += (now_ms - fetched_at_ms_) / 1000;
  // Must follow the line above, which needs the old time to work out how far the server clock has
  // moved on.
  fetched_at_ms_ = now_ms;
  succeed(result, now_ms);
}

void WeatherService::succeed(const HttpResult& result, uint32_t now_ms) {
  fail_count_ = 0;
  has_error_ = false;
  last_error_.clear();
  const uint32_t delay_ms = refresh_delay_ms(result);
  armed_ = true;
  // The jitter is only added: a delay of 30 minutes becomes 30 to 32, never less than the server
  // asked for within the limits.
  next_fetch_ms_ = now_ms + delay_ms + next_random() % (kRefreshJitterMs + 1);
  publish(now_ms);
}

// Publishes nothing, so the last forecast stays current until it is too old and revision() doesn't
// move.
void WeatherService::fail(uint32_t now_ms, const std::string& word, uint32_t least_delay_ms) {
  has_error_ = true;
  last_error_ = word;
  // Uses the count before this failure: the first waits 1 minute, the third 5, the sixth and later
  // ones 30.
  const size_t step = std::min<size_t>(fail_count_, std::size(kRetryLadderMinutes) - 1);
  const uint32_t base_ms = kRetryLadderMinutes[step] * 60000;
  // Stopping at 250 keeps the 8-bit count from wrapping to 0, which would restart the ladder at
  // one minute.
  if (fail_count_ < kMaxFailCount) ++fail_count_;
  const uint32_t delay_ms =
      std::max(base_ms, least_delay_ms) + next_random() % (kRetryJitterMs + 1);
  armed_ = true;
  next_fetch_ms_ = now_ms + delay_ms;
  sim::log_printf("weather: fetch failed (%s), next try in %u s\n", word.c_str(), delay_ms / 1000);
}

void WeatherService::publish(uint32_t now_ms) {
  last_publish_ms_ = now_ms;
  WeatherNow candidate;
  int32_t hour = -1;
  if (simulated_) {
    candidate = simulated_now_;
  } else if (active() && has_data_ && now_ms - fetched_at_ms_ <= kMaxDataAgeMs) {
    // Seconds since the start of the first forecast hour. With a first hour of 12:00, a server
    // time of 12:20 and 50 minutes gone by, t is 4200 and the hour is 1.
    const int64_t t = (now_ms - fetched_at_ms_) / 1000 + server_time_s_ - forecast_.hours[0].time;
    // A first slot in the future still counts as the current hour.
    const int64_t h = t < -(kHourS - 1) ? 0 : t / kHourS;
    // Past the last hour the candidate stays invalid and hour stays -1, so the old record is
    // withdrawn.
    if (h < forecast_.count) {
      hour = static_cast<int32_t>(h);
      candidate = make_weather_now(forecast_, hour);
    }
  }
  // Validity, hour and serial stand in for comparing whole records; anything else that alters the
  // record must reset published_once_ or raise data_serial_.
  if (published_once_ && candidate.valid == published_valid_ && hour == published_hour_ &&
      published_serial_ == data_serial_) {
    return;
  }
  published_once_ = true;
  published_valid_ = candidate.valid;
  published_hour_ = hour;
  published_serial_ = data_serial_;
  current_ = candidate;
  ++revision_;
}

void WeatherService::configure(const WeatherConfig& config, uint32_t now_ms) {
  // Must be worked out before config_ is overwritten. Comparing addresses means that a move too
  // small to change the second decimal keeps the data.
  const bool place_changed =
      config.has_location != config_.has_location ||
      met_forecast_url(config.lat, config.lon) != met_forecast_url(config_.lat, config_.lon);
  const bool newly_enabled = config.enabled && !config_.enabled;
  config_ = config;
  if (place_changed) {
    has_data_ = false;
    last_modified_.clear();
    fail_count_ = 0;
    has_error_ = false;
    last_error_.clear();
    // Marks the old place's record as outdated, so the publish below replaces it.
    ++data_serial_;
    armed_ = active();
    next_fetch_ms_ = now_ms + kFirstFetchDelayMs;
  } else if (!active()) {
    armed_ = false;
  } else if (newly_enabled || !has_data_) {
    // Switched on again at the same place, the service can show its stored forecast at once if it
    // is still young enough, while a fresh request follows in 3 seconds.
    armed_ = true;
    next_fetch_ms_ = now_ms + kFirstFetchDelayMs;
  }
  publish(now_ms);
}

void WeatherService::set_simulated(const WeatherNow* record) {
  simulated_ = record != nullptr;
  if (simulated_) simulated_now_ = *record;
  // Swapping one simulated record for another changes neither hour nor serial, so publish has to
  // be forced for the new record to appear and the revision to rise.
  published_once_ = false;
  publish(last_publish_ms_);
}

int32_t WeatherService::age_s(uint32_t now_ms) const {
  if (!has_data_) return -1;
  return static_cast<int32_t>((now_ms - fetched_at_ms_) / 1000);
}

uint32_t WeatherService::next_fetch_in(uint32_t now_ms) const {
  if (!armed_ || in_flight_) return 0;
  // The signed view of the wrapped difference turns an overdue time negative. This holds for
  // distances below about 24 days.
  const int32_t remaining_ms = static_cast<int32_t>(next_fetch_ms_ - now_ms);
  return remaining_ms < 0 ? 0 : static_cast<uint32_t>(remaining_ms);
}

uint32_t WeatherService::next_random() { return xorshift32(rng_state_); }

}  // namespace vormelind
