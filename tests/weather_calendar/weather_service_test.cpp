/*
 * Drives the weather service through a fake fetcher and a hand-set millisecond clock, so hours of
 * schedule pass without waiting. A test configures a place, steps the clock until a request goes
 * out, queues an answer and steps again so that the service takes it in. It then checks status,
 * current hour, last error and the delay to the next request. Two clocks are in play: the local
 * milliseconds decide when to fetch, and the Date of an answer decides which forecast hour is
 * current.
 */
#include "weather_calendar/weather_service.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fake_fetcher.h"
#include "forecast_fixtures.h"

namespace vormelind {
namespace {

using testing::forecast_answer;
using testing::kFirstHourS;

// "Wed, 01 May 2024 12:20:00 GMT" and friends, minutes after the first hour.
std::string http_date(int minutes) {
  static const char* const kNames[] = {"Wed"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, 01 May 2024 %02d:%02d:00 GMT", kNames[0], 12 + minutes / 60,
                minutes % 60);
  return text;
}

// A body and a Last-Modified are added for status 200 alone, so the other answers carry nothing
// that could replace a kept forecast. The body holds 16 hours.
HttpResult answer(int status, const std::string& date = http_date(20),
                  const std::string& expires = "") {
  HttpResult r;
  r.status = status;
  r.date = date;
  r.expires = expires;
  if (status == 200) {
    r.body = json_write(forecast_answer(16));
    r.last_modified = "Wed, 01 May 2024 11:33:02 GMT";
  }
  return r;
}

// The two switches come first: the module being on, then a place being known.
constexpr WeatherConfig kOslo{true, true, 59.91, 10.75};
constexpr uint32_t kStartMs = 1000;

class WeatherServiceTest : public ::testing::Test {
 protected:
  // Configures at kStartMs and lets the first request go out 3 s later.
  void start() {
    service.configure(kOslo, kStartMs);
    step_to(kStartMs + 3000);
    ASSERT_EQ(fetcher.requests.size(), 1u);
  }
  // Keeps the fixture's clock and the service's in step. Later delays are computed from now_ms, so
  // a test should move time through here.
  void step_to(uint32_t ms) {
    now_ms = ms;
    service.update(now_ms);
  }
  // Answers the running request and returns the delay to the next one.
  uint32_t reply(const HttpResult& result) {
    fetcher.answers.push_back(result);
    step_to(now_ms + 100);
    return service.next_fetch_in(now_ms);
  }

  // The fetcher is declared before the service because the service is built with its address and
  // is destroyed first.
  FakeFetcher fetcher;
  WeatherService service{&fetcher, 1234};
  uint32_t now_ms = 0;
};

TEST_F(WeatherServiceTest, StatusOffLoadingOkStale) {
  // Before any configuration the service is Off, and its revision already stands at 1.
  service.update(0);
  EXPECT_EQ(service.status(), WeatherStatus::Off);
  EXPECT_EQ(service.revision(), 1u);
  start();
  EXPECT_EQ(service.status(), WeatherStatus::Loading);
  const HttpRequest& request = fetcher.requests[0];
  EXPECT_EQ(request.url,
            "https://api.met.no/weatherapi/locationforecast/2.0/compact?lat=59.91&lon=10.75");
  EXPECT_TRUE(request.user_agent == "Quillop/0.3.0");
  EXPECT_TRUE(request.if_modified_since.empty());

  reply(answer(200));
  EXPECT_EQ(service.status(), WeatherStatus::Ok);
  ASSERT_TRUE(service.has_current());
  // The Date of 12:20 falls into the first forecast hour, which has 10 degrees; each later hour
  // checked here is one degree warmer.
  EXPECT_FLOAT_EQ(service.current().temperature_c, 10.0f);
  EXPECT_EQ(service.age_s(now_ms + 5000), 5);

  // Stepping by exactly the remaining delay reaches the due moment, so the second request goes out
  // in this update.
  step_to(now_ms + service.next_fetch_in(now_ms));
  ASSERT_EQ(fetcher.requests.size(), 2u);
  EXPECT_EQ(fetcher.requests[1].if_modified_since, "Wed, 01 May 2024 11:33:02 GMT");
  // A failure after a success leaves the forecast in place: the status turns Stale instead of
  // Error, and the cause is kept as text.
  reply(answer(503));
  EXPECT_EQ(service.status(), WeatherStatus::Stale);
  EXPECT_EQ(service.last_error(), "http_503");
  EXPECT_TRUE(service.has_current());
}

TEST_F(WeatherServiceTest, NextFetchFollowsExpiresWithinBounds) {
  struct Case {
    std::string expires;
    uint32_t least_ms;
  };
  // The wait is Expires minus Date, held between 15 and 60 minutes, so 12:50 minus 12:20 gives 30.
  // An Expires that can't be used also gives 30 minutes. Up to two minutes may come on top, hence
  // the range checked below.
  const Case cases[] = {
      {http_date(50), 1800000},                   // 30 min as given
      {"Wed, 01 May 2024 12:20:10 GMT", 900000},  // 10 s: raised to 15 min
      {http_date(140), 3600000},                  // 2 h: cut to 60 min
      {http_date(20), 1800000},                   // not later than Date
      {"soon", 1800000},                          // unreadable
  };
  for (const Case& c : cases) {
    FakeFetcher f;
    WeatherService s(&f, 99);
    s.configure(kOslo, 0);
    s.update(3000);
    f.answers.push_back(answer(200, http_date(20), c.expires));
    s.update(3100);
    const uint32_t delay_ms = s.next_fetch_in(3100);
    EXPECT_GE(delay_ms, c.least_ms) << c.expires;
    EXPECT_LE(delay_ms, c.least_ms + 120000) << c.expires;
  }
}

TEST_F(WeatherServiceTest, FailureLadderAndPauses) {
  start();
  // Minutes to wait after the first, second and later failures in a row. The last step of 30
  // repeats, and up to 15 seconds may be added to each.
  const uint32_t ladder_min[] = {1, 2, 5, 10, 20, 30, 30, 30};
  for (uint32_t minutes : ladder_min) {
    const uint32_t delay_ms = reply(answer(500));
    EXPECT_GE(delay_ms, minutes * 60000) << minutes;
    EXPECT_LE(delay_ms, minutes * 60000 + 15000) << minutes;
    // Sends the next request; without it the following reply would have nothing to answer.
    step_to(now_ms + delay_ms);
  }
  // No forecast has ever arrived, so the status is Error and not Stale.
  EXPECT_EQ(service.status(), WeatherStatus::Error);

  HttpResult no_answer;
  no_answer.error = "curl_failed";
  reply(no_answer);
  EXPECT_EQ(service.last_error(), "curl_failed");
  step_to(now_ms + service.next_fetch_in(now_ms));
  // With neither a status nor an error text, the service supplies the word "network" itself.
  reply(HttpResult{});
  EXPECT_EQ(service.last_error(), "network");
  step_to(now_ms + service.next_fetch_in(now_ms));
  HttpResult garbage = answer(200);
  // This is well-formed JSON without a time series, so a status of 200 alone doesn't count as
  // success.
  garbage.body = "{\"properties\":{}}";
  reply(garbage);
  EXPECT_EQ(service.last_error(), "parse_no_timeseries");
}

TEST_F(WeatherServiceTest, TooManyRequestsAndClientErrorsPauseLonger) {
  start();
  uint32_t delay_ms = reply(answer(429));
  EXPECT_EQ(service.last_error(), "http_429");
  EXPECT_GE(delay_ms, 1800000u);
  EXPECT_LE(delay_ms, 1815000u);
  step_to(now_ms + delay_ms);
  delay_ms = reply(answer(404));
  EXPECT_EQ(service.last_error(), "http_404");
  EXPECT_GE(delay_ms, 3600000u);
  step_to(now_ms + delay_ms);
  // 304 without data is an unexpected answer: the ladder only.
  delay_ms = reply(answer(304));
  EXPECT_EQ(service.last_error(), "http_304");
  // This is the third failure in a row, and the third step of the ladder is 5 minutes, plus at
  // most 15 seconds.
  EXPECT_LE(delay_ms, 5 * 60000u + 15000u);
}

TEST_F(WeatherServiceTest, NotModifiedRedatesTheKeptForecast) {
  start();
  reply(answer(200, http_date(20)));
  const uint32_t revision = service.revision();
  step_to(now_ms + service.next_fetch_in(now_ms));
  // The failure in between shows that the 304 clears the last error and that the kept forecast and
  // its Last-Modified survive an error.
  reply(answer(503));
  step_to(now_ms + service.next_fetch_in(now_ms));
  // Two hours later by the server's clock: slot 2 is the current hour.
  reply(answer(304, http_date(140)));
  EXPECT_EQ(service.status(), WeatherStatus::Ok);
  EXPECT_TRUE(service.last_error().empty());
  // Just over half an hour has passed locally, which from 12:20 would still be the first hour with
  // 10 degrees. The 12 degrees can therefore come only from the new Date of 14:20.
  EXPECT_FLOAT_EQ(service.current().temperature_c, 12.0f);
  EXPECT_GT(service.revision(), revision);
  EXPECT_EQ(service.age_s(now_ms), 0);
  step_to(now_ms + service.next_fetch_in(now_ms));
  // The 304 brought no Last-Modified, so the one from the first answer has to be kept and sent
  // again.
  EXPECT_EQ(fetcher.requests.back().if_modified_since, "Wed, 01 May 2024 11:33:02 GMT");
}

TEST_F(WeatherServiceTest, TheCurrentHourFollowsTheClockAndOldDataIsDropped) {
  start();
  // Without a Date the middle of the first hour is assumed.
  reply(answer(200, ""));
  EXPECT_FLOAT_EQ(service.current().temperature_c, 10.0f);
  // Starting from an assumed 12:30, another 30 minutes reach 13:00 exactly, and the second hour
  // takes over at that moment.
  step_to(now_ms + 1800 * 1000);
  EXPECT_FLOAT_EQ(service.current().temperature_c, 11.0f);
  const uint32_t revision = service.revision();
  step_to(now_ms + 500);
  // Half a second later the hour is the same, so the revision must not move; otherwise it would
  // rise with updates that change nothing.
  EXPECT_EQ(service.revision(), revision);
  // This makes about three and a half hours without a new answer. The 16 hours of forecast still
  // cover that time, so it is the age that drops the data.
  step_to(now_ms + 3 * 3600 * 1000);
  EXPECT_FALSE(service.has_current());
  EXPECT_EQ(service.status(), WeatherStatus::Error);
}

TEST_F(WeatherServiceTest, AFirstHourInTheFutureStillCountsAndPastTheEndIsEmpty) {
  struct Case {
    std::string date;
    bool valid;
  };
  // The sixteen slots run from 12:00 to 04:00 the next day, so 04:00 is already slot 16, one past
  // the end. A time before the first slot uses the first one.
  const Case cases[] = {
      {"Wed, 01 May 2024 09:00:00 GMT", true},   // three hours before the first slot
      {"Thu, 02 May 2024 04:00:00 GMT", false},  // past the sixteenth hour
  };
  for (const Case& c : cases) {
    FakeFetcher f;
    WeatherService s(&f, 7);
    s.configure(kOslo, 0);
    s.update(3000);
    f.answers.push_back(answer(200, c.date));
    s.update(3100);
    EXPECT_EQ(s.has_current(), c.valid) << c.date;
  }
}

// Neither case climbs the failure ladder, whose first step would be a full minute. The status
// stays Loading because nothing has been asked yet.
TEST_F(WeatherServiceTest, OfflineAndBusyFetcherRetryAfterTenSeconds) {
  fetcher.online = false;
  service.configure(kOslo, 0);
  step_to(3000);
  EXPECT_EQ(service.last_error(), "no_network");
  EXPECT_EQ(service.status(), WeatherStatus::Loading);
  EXPECT_EQ(service.next_fetch_in(now_ms), 10000u);
  fetcher.online = true;
  fetcher.busy = true;
  step_to(13000);
  EXPECT_TRUE(fetcher.requests.empty());
  EXPECT_EQ(service.next_fetch_in(now_ms), 10000u);
  fetcher.busy = false;
  step_to(23000);
  EXPECT_EQ(fetcher.requests.size(), 1u);
}

TEST_F(WeatherServiceTest, PlaceChangesAndTheModuleSwitch) {
  start();
  reply(answer(200));
  // Remembered so that the next step can show that an unchanged place leaves the schedule alone.
  const uint32_t scheduled_ms = service.next_fetch_in(now_ms);

  // The third decimal does not make another place.
  WeatherConfig near = kOslo;
  // Rounded to two decimals this is 59.91 again, so forecast and schedule both stay.
  near.lat = 59.912;
  service.configure(near, now_ms);
  EXPECT_TRUE(service.has_current());
  EXPECT_EQ(service.next_fetch_in(now_ms), scheduled_ms);

  service.configure({false, true, 59.91, 10.75}, now_ms);
  EXPECT_EQ(service.status(), WeatherStatus::Off);
  EXPECT_FALSE(service.has_current());
  service.configure(kOslo, now_ms);
  // Switching off only hid the forecast. The same place gets it back at once, and a new request
  // follows after the usual 3 seconds.
  EXPECT_TRUE(service.has_current());
  EXPECT_EQ(service.next_fetch_in(now_ms), 3000u);

  service.configure({true, true, 48.14, 11.58}, now_ms);
  EXPECT_EQ(service.status(), WeatherStatus::Loading);
  EXPECT_EQ(service.age_s(now_ms), -1);
  step_to(now_ms + 3000);
  EXPECT_EQ(fetcher.requests.back().url.substr(fetcher.requests.back().url.find('?')),
            "?lat=48.14&lon=11.58");
  // The old Last-Modified must go with the old place: a 304 to it would confirm a forecast for
  // somewhere else.
  EXPECT_TRUE(fetcher.requests.back().if_modified_since.empty());

  service.configure({true, false, 0, 0}, now_ms);
  EXPECT_EQ(service.status(), WeatherStatus::NoLocation);
}

TEST_F(WeatherServiceTest, SimulationOverridesAndEveryCallCounts) {
  start();
  WeatherNow record;
  record.valid = true;
  record.condition = WeatherCondition::Snow;
  const uint32_t revision = service.revision();
  service.set_simulated(&record);
  service.set_simulated(&record);
  // The same record twice still raises the revision twice, as calls are counted and contents are
  // not compared.
  EXPECT_EQ(service.revision(), revision + 2);
  EXPECT_EQ(service.status(), WeatherStatus::Simulated);
  EXPECT_EQ(service.current().condition, WeatherCondition::Snow);
  // Fetching goes on underneath.
  reply(answer(200));
  EXPECT_EQ(service.current().condition, WeatherCondition::Snow);
  service.set_simulated(nullptr);
  EXPECT_EQ(service.status(), WeatherStatus::Ok);
  // The answer that came in during the simulation was stored, so the real weather appears at once
  // without another request.
  EXPECT_EQ(service.current().condition, WeatherCondition::Cloudy);
}

// A null fetcher is allowed: twenty updates over 95 seconds pass without a request or an error
// status.
TEST(WeatherServiceWithoutFetcher, NeverRequestsAndStaysLoading) {
  WeatherService service(nullptr, 0);
  service.configure(kOslo, 0);
  for (uint32_t ms = 0; ms < 100000; ms += 5000) service.update(ms);
  EXPECT_EQ(service.status(), WeatherStatus::Loading);
  EXPECT_STREQ(service.name(), "weather");
  EXPECT_STREQ(service.provider_name(), "MET Norway");
}

TEST(MetForecastUrl, TwoDecimalsWithAPoint) {
  EXPECT_EQ(met_forecast_url(-33.8688, 151.2093),
            "https://api.met.no/weatherapi/locationforecast/2.0/compact?lat=-33.87&lon=151.21");
  // In plain decimals such a number has over 300 digits, so the length must be bounded whatever
  // the coordinates are.
  EXPECT_LE(met_forecast_url(1e300, 1e300).size(), 127u);
}

}  // namespace
}  // namespace vormelind
