/*
 * Answers with the calendar's state and its next appointments, and runs a trial of a
 * configuration. A POST to the test path lays the sent section over a copy of the stored settings
 * and starts the service's test with it; the answer to that request and to later ones shows how
 * far the test has come. The stored settings are not changed on either route.
 */
#include "core/deadline.h"
#include "core/json.h"
#include "core/settings_reader.h"
#include "core/settings_validation.h"
#include "weather_calendar/agenda_text.h"
#include "weather_calendar/calendar_config.h"
#include "weather_calendar/calendar_service.h"
#include "webapi/web_api.h"

// The calendar module's view with today's and tomorrow's appointments, and
// the one-off test of a configuration. Neither answer shows the stored
// iCalendar address: it may carry a private token.
namespace vormelind {

namespace {

constexpr size_t kMaxUpcoming = 20;

// What is still running or to come today and tomorrow, in the service's order.
Json upcoming(const CalendarService& calendar) {
  Json list = Json::array();
  // Without a valid clock there is no telling which day is today, so the list stays empty.
  if (!calendar.clock_valid()) return list;
  const int64_t now_utc = calendar.now_utc();
  const TzRule& zone = calendar.tz_rule();
  const int32_t today = local_day(now_utc, zone);
  for (const CalendarEvent& event : calendar.events()) {
    // Limits the entries taken, not the events looked at; those beyond the limit are dropped in
    // the service's order.
    if (list.size() >= kMaxUpcoming) break;
    const CalendarEvent::DaySpan span = event.day_span(zone);
    // With today as day 100, a span of 98 to 100 is kept while it still runs, 101 to 103 is kept
    // as tomorrow's, and 102 to 102 is dropped. An event whose end is exactly now counts as over.
    if (span.last < today || span.first > today + 1 || event.end <= now_utc) continue;
    Json entry = Json::object();
    entry["title"] = event.title;
    entry["all_day"] = event.all_day;
    // An event that began on an earlier day and still runs is listed under today.
    entry["day"] = span.first > today ? 1 : 0;
    if (!event.all_day) {
      entry["time"] = format_clock_time(event.start, zone);
      entry["end"] = format_clock_time(event.end, zone);
    }
    entry["calendar"] = event.calendar;
    list.push_back(std::move(entry));
  }
  return list;
}

Json calendar_status(const CalendarService& calendar, const Settings& settings, uint32_t now) {
  Json answer = Json::object();
  answer["available"] = true;
  answer["enabled"] = settings.modules.calendar;
  answer["source"] = calendar_source_name(settings.calendar.source);
  answer["state"] = calendar_status_name(calendar.status());
  answer["error"] = calendar.last_error();
  answer["ical_url_set"] = !settings.calendar.ical_url.empty();
  answer["name"] = calendar.ical_name();
  answer["age_s"] = calendar.age_s(now);
  answer["next_fetch_s"] = calendar.next_fetch_in(now) / kSecondMs;
  answer["count"] = static_cast<int32_t>(calendar.events().size());
  const IcsParser::Stats& stats = calendar.ical_stats();
  // The file's counts are shown only while iCalendar is the chosen source and something has been
  // read, so old counts do not appear beside another source.
  if (settings.calendar.source == CalendarSourceKind::Ical && stats.bytes > 0) {
    Json ics = Json::object();
    ics["bytes"] = static_cast<uint32_t>(stats.bytes);
    ics["events"] = static_cast<uint32_t>(stats.events);
    ics["recurring"] = static_cast<uint32_t>(stats.recurring);
    ics["unsupported"] = static_cast<uint32_t>(stats.unsupported);
    ics["unknown_tz"] = static_cast<uint32_t>(stats.unknown_tz);
    answer["ics"] = std::move(ics);
  }
  answer["upcoming"] = upcoming(calendar);
  return answer;
}

Json test_document(const CalendarTest& test, const Settings& settings) {
  Json answer = Json::object();
  answer["started"] = test.started;
  answer["done"] = test.done;
  answer["ok"] = test.ok;
  // Until the test is done the answer has only the three flags, so a client must not expect a
  // result or an error text yet.
  if (test.done) {
    answer["error"] = test.error;
    answer["events"] = static_cast<int32_t>(test.events);
    answer["name"] = test.name;
    // The settings here are the stored ones, while the test may have used another source; bytes
    // read by the test show that it was iCalendar.
    if (settings.calendar.source == CalendarSourceKind::Ical || test.stats.bytes > 0) {
      answer["bytes"] = static_cast<uint32_t>(test.stats.bytes);
      answer["unsupported"] = static_cast<uint32_t>(test.stats.unsupported);
    }
  }
  return answer;
}

}  // namespace

ApiResponse WebApi::handle_calendar(const ApiRequest& request) {
  CalendarService* calendar = device_->calendar();
  if (calendar == nullptr) return error_response(501, "not_supported");
  const Settings& settings = device_->settings();
  ApiResponse response;
  if (request.path != "/api/calendar/test") {
    send_json(response, 200, calendar_status(*calendar, settings, device_->now_ms()));
    return response;
  }
  if (request.method == "POST") {
    Settings trial = settings;
    // Switched on in the copy only, so a configuration can be tried before the module is enabled.
    trial.modules.calendar = true;
    // An empty body tests the configuration as it is stored.
    if (!request.body.empty()) {
      Json body;
      if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
        return error_response(400, "invalid_json");
      }
      FieldError error;
      // Must come before the section is read, since the reading below reports no errors.
      if (!validate_calendar(&body, error)) return refusal_response(error.field, error.reason);
      read_calendar_section(body, trial.calendar);
    }
    calendar->start_test(build_calendar_config(trial));
  }
  // Other methods skip the start and get the latest test's state, which lets a client ask
  // repeatedly until it is done.
  send_json(response, 200, test_document(calendar->test(), settings));
  return response;
}

}  // namespace vormelind
