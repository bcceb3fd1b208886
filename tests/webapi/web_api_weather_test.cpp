#include <gtest/gtest.h>

#include <string>

#include "web_api_fixture.h"

namespace vormelind {
namespace {

class WeatherApiTest : public testing::WebApiTest {
 protected:
  Json get() {
    ApiResponse response = send("GET", "/api/weather");
    EXPECT_EQ(response.status, 200);
    return testing::doc(response.body);
  }

  // A weather service with data; the test sets what it shows.
  WeatherReport& served() {
    WeatherReport report;
    report.status = WeatherStatus::Ok;
    report.provider = "MET Norway";
    report.age_s = 120;
    report.next_fetch_s = 1680;
    report.now.valid = true;
    report.now.condition = WeatherCondition::Rain;
    return device.weather_report.emplace(report);
  }
};

TEST_F(WeatherApiTest, WithoutWeatherTheAnswerShowsNothingKnown) {
  device.settings_.modules.weather = true;
  device.settings_.weather.place = "Bremen";
  EXPECT_EQ(send("GET", "/api/weather").body,
            R"({"enabled":true,"available":false,"state":"off","place":"Bremen",)"
            R"("provider":"met_norway","attribution":"","license":"CC BY 4.0","age_s":-1,)"
            R"("next_fetch_s":0,"error":"","now":{"valid":false},"outfit":[]})");
}

TEST_F(WeatherApiTest, LocationAndServiceStateStandInTheirPlaces) {
  device.settings_.weather.has_location = true;
  device.settings_.weather.lat = 53.08;
  device.settings_.weather.lon = 8.8;
  served().status = WeatherStatus::Stale;
  device.weather_report->error = "http_503";
  Json answer = get();
  std::vector<std::string> keys;
  for (auto it = answer.begin(); it != answer.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "available", "state", "place", "lat", "lon",
                                            "provider", "attribution", "license", "age_s",
                                            "next_fetch_s", "error", "now", "outfit"}));
  EXPECT_EQ(answer["state"], "stale");
  EXPECT_EQ(answer["lat"], 53.08);
  EXPECT_EQ(answer["attribution"], "MET Norway");
  EXPECT_EQ(answer["age_s"], 120);
  EXPECT_EQ(answer["error"], "http_503");
}

TEST_F(WeatherApiTest, CurrentValuesAreRoundedHalfAwayFromZero) {
  const struct {
    float temperature;
    float wind_ms;
    const char* temperature_text;
    int wind_kmh;
  } cases[] = {
      {-0.04f, 10.0f, "0", 36},
      {-0.06f, 0.1f, "-0.1", 0},
      {21.25f, 2.5f, "21.3", 9},
  };
  for (const auto& c : cases) {
    WeatherReport& report = served();
    report.now.temperature_c = c.temperature;
    report.now.wind_ms = c.wind_ms;
    const std::string body = send("GET", "/api/weather").body;
    EXPECT_NE(body.find(std::string(R"("temperature_c":)") + c.temperature_text + ","),
              std::string::npos)
        << body;
    EXPECT_EQ(testing::doc(body)["now"]["wind_kmh"], c.wind_kmh) << c.wind_ms;
  }
}

TEST_F(WeatherApiTest, ForecastShowsFilledStepsAndOutfitOnlyWeatherProps) {
  WeatherReport& report = served();
  report.now.humidity_pct = 80.5f;
  report.now.precipitation_mm = 1.25f;
  report.now.steps[0] = {3, WeatherCondition::Snow, false, -2.5f};
  report.now.steps[1] = {6, WeatherCondition::Clear, true, 2.5f};
  report.now.steps[2] = {9, WeatherCondition::Fog, true, 1.0f};
  report.now.step_count = 2;
  report.outfit.props = (1u << 0) | (1u << 8) | (1u << 12) | (1u << 15);
  Json answer = get();
  EXPECT_EQ(answer["now"]["humidity_pct"], 81);
  EXPECT_EQ(answer["now"]["precipitation_mm"], 1.3);
  EXPECT_EQ(json_write(answer["now"]["forecast"]),
            R"([{"hours_ahead":3,"condition":"snow","is_day":false,"temperature_c":-3},)"
            R"({"hours_ahead":6,"condition":"clear","is_day":true,"temperature_c":3}])");
  EXPECT_EQ(json_write(answer["outfit"]), R"(["umbrella","night"])");
}

}  // namespace
}  // namespace vormelind
