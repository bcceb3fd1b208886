/*
 * Checks how a forecast answer becomes a run of hours and how one of those hours becomes the
 * current weather. The parser tests take a good answer from the fixtures, change it through
 * series, and pass it as text through parse, which collects the result, the error word and the
 * forecast. The last test skips the parser and gives make_weather_now a forecast filled in by
 * hand.
 */
#include "weather_calendar/forecast_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "forecast_fixtures.h"

namespace vormelind {
namespace {

using testing::forecast_answer;
using testing::forecast_entry;
using testing::kFirstHourS;

struct Parsed {
  // Has no initial value; parse sets it before it returns.
  bool ok;
  std::string error;
  WeatherForecast forecast;
};

Parsed parse(const std::string& text) {
  Parsed p;
  p.ok = parse_forecast(text.data(), text.size(), p.forecast, &p.error);
  return p;
}

Parsed parse(const Json& answer) { return parse(json_write(answer)); }

// Returns a reference into the answer, so edits through it change the document that is parsed
// later.
Json& series(Json& answer) { return answer["properties"]["timeseries"]; }

TEST(ParseForecast, TwentyEntriesGiveSixteenHours) {
  // Twenty entries are four more than the forecast holds. The surplus is cut without an error, and
  // the last kept hour is index 15 with 10 + 15 = 25 degrees.
  const Parsed p = parse(forecast_answer(20));
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.forecast.count, 16);
  EXPECT_EQ(p.forecast.hours[0].time, kFirstHourS);
  EXPECT_EQ(p.forecast.hours[15].time, kFirstHourS + 15 * 3600);
  EXPECT_FLOAT_EQ(p.forecast.hours[15].temperature_c, 25.0f);
  EXPECT_EQ(p.forecast.hours[0].condition, WeatherCondition::Cloudy);
  EXPECT_FLOAT_EQ(p.forecast.hours[0].wind_ms, 4.0f);
  EXPECT_FLOAT_EQ(p.forecast.hours[0].humidity_pct, 81.5f);
}

TEST(ParseForecast, AGapEndsTheHoursAndWhatFollowsItDoesNotMatter) {
  Json answer = forecast_answer(4);
  // Entry 2 should follow at +2 h but now says +7 h, so the run ends after entries 0 and 1. Its
  // missing temperature is then no error, because the gap is noticed first.
  series(answer)[2]["time"] = testing::iso_time(kFirstHourS + 7 * 3600);
  series(answer)[2]["data"]["instant"]["details"].erase("air_temperature");
  const Parsed p = parse(answer);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.forecast.count, 2);

  // The same entry without a temperature inside the run fails.
  Json broken = forecast_answer(4);
  series(broken)[2]["data"]["instant"]["details"].erase("air_temperature");
  EXPECT_EQ(parse(broken).error, "temperature");
}

TEST(ParseForecast, AnEntryAfterTheSixteenthIsNotLookedAt) {
  Json answer = forecast_answer(16);
  // A numeric time would give the error "time" if this seventeenth entry were read.
  series(answer).push_back(Json{{"time", 5}});
  EXPECT_TRUE(parse(answer).ok);
}

TEST(ParseForecast, SixHourSymbolAndPrecipitationStandInForTheNextHour) {
  Json answer = forecast_answer(2);
  Json& data = series(answer)[0]["data"];
  // Without the one-hour block the six-hour amount is spread evenly: 6 mm over six hours gives 1.0
  // mm for this hour.
  data.erase("next_1_hours");
  data["next_6_hours"] = {{"summary", {{"symbol_code", "heavyrain"}}},
                          {"details", {{"precipitation_amount", 6}}}};
  Json& no_symbol = series(answer)[1]["data"];
  no_symbol.erase("next_1_hours");
  // A block without a summary still supplies its amount, 3 / 6 = 0.5 mm. The condition becomes
  // Unknown and the entry is not refused.
  no_symbol["next_6_hours"] = {{"details", {{"precipitation_amount", 3}}}};
  const Parsed p = parse(answer);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.forecast.hours[0].condition, WeatherCondition::Rain);
  EXPECT_FLOAT_EQ(p.forecast.hours[0].precipitation_mm, 1.0f);
  EXPECT_EQ(p.forecast.hours[1].condition, WeatherCondition::Unknown);
  EXPECT_FLOAT_EQ(p.forecast.hours[1].precipitation_mm, 0.5f);
}

TEST(ParseForecast, DayFromTheSuffixElseFromTheSunElseDay) {
  // Oslo, 2024-05-01: 12:00Z is day, 22:00Z is night.
  Json answer = forecast_answer(11);
  // The suffix wins over the sun: this entry is at 12:00Z, yet it must come out as night.
  series(answer)[0]["data"]["next_1_hours"]["summary"]["symbol_code"] = "clearsky_night";
  series(answer)[1]["data"]["next_1_hours"]["summary"]["symbol_code"] = "clearsky";
  series(answer)[10]["data"]["next_1_hours"]["summary"]["symbol_code"] = "clearsky";
  Parsed p = parse(answer);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(p.forecast.hours[0].is_day);
  EXPECT_TRUE(p.forecast.hours[1].is_day);
  EXPECT_FALSE(p.forecast.hours[10].is_day);

  // Without a position there is no sun to calculate, so the 22:00Z hour that was night above now
  // falls back to day.
  answer.erase("geometry");
  p = parse(answer);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.forecast.hours[10].is_day);
}

TEST(ParseForecast, ErrorWordsAndFailureLeavesTheForecastAlone) {
  Json no_zone = forecast_answer(2);
  series(no_zone)[0]["time"] = "2024-05-01T12:00:00+02:00";
  Json month_13 = forecast_answer(2);
  // The bad month sits in the second entry, so an unreadable time there is an error and not merely
  // the end of the run.
  series(month_13)[1]["time"] = "2024-13-01T13:00:00Z";
  Json no_time = forecast_answer(2);
  series(no_time)[0].erase("time");
  Json text_temperature = forecast_answer(2);
  series(text_temperature)[0]["data"]["instant"]["details"]["air_temperature"] = "12";
  struct Case {
    std::string text;
    const char* word;
  };
  const Case cases[] = {
      {"", "empty"},
      {"{\"properties\":", "json"},
      {"[1,2]", "json"},
      {"{\"a\":1} x", "json"},
      {"{}", "no_timeseries"},
      {R"({"properties":{"timeseries":[]}})", "no_timeseries"},
      {R"({"properties":{"timeseries":{}}})", "no_timeseries"},
      {json_write(no_zone), "time"},
      {json_write(month_13), "time"},
      {json_write(no_time), "time"},
      {json_write(text_temperature), "temperature"},
  };
  for (const Case& c : cases) {
    WeatherForecast forecast;
    // A marker value: a failed parse must leave the caller's forecast as it was, so 7 has to
    // survive.
    forecast.count = 7;
    std::string error;
    EXPECT_FALSE(parse_forecast(c.text.data(), c.text.size(), forecast, &error)) << c.text;
    EXPECT_EQ(error, c.word) << c.text;
    EXPECT_EQ(forecast.count, 7);
  }
  WeatherForecast forecast;
  // Null text with length 0 is refused, and the error pointer may be null too.
  EXPECT_FALSE(parse_forecast(nullptr, 0, forecast, nullptr));
}

TEST(ParseForecast, DeepMembersThatNobodyReadsStillCountForTheNestingLimit) {
  Json answer = forecast_answer(1);
  // The entries themselves nest seven levels from the root to details and are accepted elsewhere.
  // This member goes deeper, and although the forecast does not use it, the whole answer is
  // refused.
  answer["extra"] = Json::parse("[[[[[[[[[[1]]]]]]]]]]");
  EXPECT_EQ(parse(answer).error, "json");
}

// Hours 0 to 2 are wet and the rest are cloudy. The temperature equals the index, so a step's
// value tells which hour it was taken from.
WeatherForecast wet_and_dry_forecast() {
  WeatherForecast f;
  f.count = 16;
  for (int i = 0; i < 16; ++i) {
    f.hours[i].time = kFirstHourS + 3600 * i;
    f.hours[i].temperature_c = static_cast<float>(i);
    f.hours[i].condition = i < 3 ? WeatherCondition::Rain : WeatherCondition::Cloudy;
  }
  // Thunder in the middle of the rain must not break the wet run.
  f.hours[1].condition = WeatherCondition::Thunder;
  f.hours[6].is_day = false;
  return f;
}

// The second argument is the index of the current hour. Wet hours are counted from there up to the
// first dry one, and steps are taken three hours apart while they stay inside the forecast.
TEST(MakeWeatherNow, WetRunAndSteps) {
  const WeatherForecast f = wet_and_dry_forecast();
  const WeatherNow first = make_weather_now(f, 0);
  ASSERT_TRUE(first.valid);
  EXPECT_EQ(first.rain_hours, 3);
  ASSERT_EQ(first.step_count, 4);
  const int hours[] = {3, 6, 9, 12};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(first.steps[k].hours_ahead, hours[k]);
    EXPECT_FLOAT_EQ(first.steps[k].temperature_c, static_cast<float>(hours[k]));
  }
  // Step 1 is hour 6, the one marked as night.
  EXPECT_FALSE(first.steps[1].is_day);

  EXPECT_EQ(make_weather_now(f, 2).rain_hours, 1);
  EXPECT_EQ(make_weather_now(f, 3).rain_hours, 0);
  // From hour 10 the first step is hour 13; the next would be 16, just past the end.
  EXPECT_EQ(make_weather_now(f, 10).step_count, 1);
  const WeatherNow last_but_two = make_weather_now(f, 13);
  // From hour 13 even the first step would be hour 16, so there is none and the unused slot stays
  // at zero.
  EXPECT_EQ(last_but_two.step_count, 0);
  EXPECT_EQ(last_but_two.steps[0].hours_ahead, 0);
  // Valid indexes run from 0 to count - 1, so 16 is already outside.
  EXPECT_FALSE(make_weather_now(f, 16).valid);
  EXPECT_FALSE(make_weather_now(f, -1).valid);
}

}  // namespace
}  // namespace vormelind
