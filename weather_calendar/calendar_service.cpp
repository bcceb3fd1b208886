/*
 * Drives the calendar downloads as a state machine stepped by update: each call polls the one
 * running request and, once none is left, starts a wanted test or checks whether a refresh is due.
 * A refresh cycle asks the sources in turn through start_download and handle_answer, then
 * schedule_refresh sets the next time and merge_events joins the per-source lists into events_.
 * Tests and refreshes share the transport and both sinks, so in_flight_ says whose answer has
 * arrived, and config_serial_ tells whether a refresh still belongs to the current configuration.
 * The windows and the day change come from now_utc_, so set_clock has to come before update.
 */
#include "weather_calendar/calendar_service.h"

#include <algorithm>
#include <iterator>

#include "core/deadline.h"
#include "weather_calendar/ha_calendar_source.h"

namespace vormelind {
namespace {

// A cycle without failure is followed by the next one 900 to 960 s later, since the jitter is
// drawn modulo its size plus one.
constexpr uint32_t kRefreshMs = 900000;
constexpr uint32_t kRefreshJitterMs = 60000;
// Indexed by the failures counted before the current one: the first failed cycle waits 1 minute,
// the fifth and later ones 15.
constexpr uint32_t kRetryStepsMin[] = {1, 2, 5, 10, 15};
constexpr uint32_t kMsPerMinute = 60000;
constexpr uint32_t kRetryJitterMs = 15000;
// A refused or missing calendar is not asked again soon.
constexpr uint32_t kRefusedRetryMs = 1800000;
constexpr uint32_t kNotReadyRetryMs = 10000;
constexpr uint32_t kFirstRefreshMs = 2000;
constexpr uint32_t kNewDayDelayMs = 2000;
constexpr uint32_t kNewDayJitterMs = 30000;
// fail_count_ is 8 bits wide; stopping at 250 keeps it from wrapping to 0, which would restart the
// back-off at one minute.
constexpr uint8_t kMaxFailCount = 250;
constexpr uint64_t kMaxIcalBytes = 16777216;
constexpr size_t kMaxEventsPerSource = 64;
constexpr size_t kMaxMergedEvents = 64;
constexpr uint32_t kMinDays = 1;
constexpr uint32_t kMaxDays = 14;
constexpr uint32_t kSimulatedHashMark = 0x5157;

// Transport words that may appear in an error text; a word outside this list is shown as "other".
constexpr const char* kTransportWords[] = {"connect", "timeout", "network", "dns",         "tls",
                                           "init",    "read",    "aborted", "curl_missing"};

bool refused_status(int status) {
  return status == 401 || status == 403 || status == 404 || status == 429;
}

bool same_config(const CalendarConfig& a, const CalendarConfig& b) {
  // The zone's transition dates are not compared.
  return a.enabled == b.enabled && a.source == b.source && a.ha_enabled == b.ha_enabled &&
         a.ha_url == b.ha_url && a.token == b.token && a.calendars == b.calendars &&
         a.ical_url == b.ical_url && a.days == b.days && a.tz.std_offset_s == b.tz.std_offset_s &&
         a.tz.dst_offset_s == b.tz.dst_offset_s && a.tz.has_dst == b.tz.has_dst;
}

// The live form of a configuration: days clamped, calendars valid, unique,
// at most four.
CalendarConfig live_form(const CalendarConfig& config) {
  CalendarConfig live = config;
  live.days = std::clamp(config.days, kMinDays, kMaxDays);
  live.calendars.clear();
  for (const std::string& id : config.calendars) {
    // Tested before the checks below, so invalid and repeated names use up none of the four
    // places. The first of two equal names stays, which keeps the user's order and with it the
    // source index.
    if (live.calendars.size() == kMaxCalendarSources) break;
    if (!is_calendar_entity(id)) continue;
    if (std::find(live.calendars.begin(), live.calendars.end(), id) == live.calendars.end()) {
      live.calendars.push_back(id);
    }
  }
  return live;
}

bool is_ical(const CalendarConfig& config) { return config.source == CalendarSourceKind::Ical; }

void keep_earliest(std::vector<CalendarEvent>& events, size_t count) {
  if (events.size() <= count) return;
  // Events with equal starts keep the order of the answer. A list that already fits is left
  // unsorted, because merge_events sorts everything anyway.
  std::stable_sort(
      events.begin(), events.end(),
      [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
  events.resize(count);
}

IcsParser::Options released_parser() {
  IcsParser::Options options;
  options.local_rule = TzRule{};
  return options;
}

}  // namespace

// Status 0 stands for no HTTP status at all, and only then does the transport's own word count.
// Status 403 gives "unauthorized", 500 gives "http_500", and 0 with "dns" gives "unreachable:dns".
std::string fetch_error_text(const CalHttpResult& result) {
  if (result.status == 401 || result.status == 403) return "unauthorized";
  if (result.status == 404) return "not_found";
  if (result.status != 0) return "http_" + std::to_string(result.status);
  if (result.error == "too_large") return "too_large";
  if (result.error.empty()) return "unreachable";
  const bool listed = std::find(std::begin(kTransportWords), std::end(kTransportWords),
                                result.error) != std::end(kTransportWords);
  return "unreachable:" + (listed ? result.error : std::string("other"));
}

bool CalendarService::BodySink::write(const char* bytes, size_t length) {
  // A piece that would pass the limit is refused whole, while one that reaches it exactly still
  // fits. The flag lets handle_answer tell this case from a broken connection.
  if (body.size() + length > max_bytes) {
    overflow = true;
    return false;
  }
  body.append(bytes, length);
  return true;
}

void CalendarService::BodySink::prepare(uint64_t limit) {
  body.clear();
  max_bytes = limit;
  overflow = false;
}

// Swapping with an empty string gives the buffer back; clear alone would usually keep its
// capacity.
void CalendarService::BodySink::release() { std::string().swap(body); }

CalendarStatus CalendarService::status() const {
  // The order matters: a simulated list wins even over a calendar that is switched off. Further
  // down, a failure after earlier data means stale, and a failure without data means error.
  if (simulated_) return CalendarStatus::Simulated;
  if (!config_.enabled) return CalendarStatus::Off;
  if (!calendar_config_problem(config_, nullptr)) return CalendarStatus::NotConfigured;
  if (has_data_) return has_error_ ? CalendarStatus::Stale : CalendarStatus::Ok;
  return has_error_ ? CalendarStatus::Error : CalendarStatus::Loading;
}

void CalendarService::set_clock(bool valid, int64_t utc_s) {
  clock_valid_ = valid;
  // The last known time stays when the clock becomes invalid, so a cycle already under way can
  // still compute its windows.
  if (valid) now_utc_ = utc_s;
}

int32_t CalendarService::age_s(uint32_t now_ms) const {
  if (!has_data_) return -1;
  // The unsigned difference stays right when the millisecond counter wraps between the two times.
  return static_cast<int32_t>((now_ms - fetched_at_ms_) / 1000);
}

uint32_t CalendarService::next_fetch_in(uint32_t now_ms) const {
  if (!armed_ || in_flight_ != InFlight::None) return 0;
  // Read as signed, so an overdue time turns negative and gives 0. It also holds across the wrap:
  // due at 500, asked at 4294967000, gives 796 ms.
  const int32_t ahead = static_cast<int32_t>(next_fetch_ms_ - now_ms);
  return ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
}

// A 32-bit xorshift. The state must never be 0, as it would stay 0 for good; starting from 1 it
// cannot get there.
uint32_t CalendarService::next_random() {
  rng_state_ ^= rng_state_ << 13;
  rng_state_ ^= rng_state_ >> 17;
  rng_state_ ^= rng_state_ << 5;
  return rng_state_;
}

void CalendarService::update(uint32_t now_ms) {
  if (transport_ == nullptr) return;
  if (in_flight_ != InFlight::None) {
    CalHttpResult result;
    if (!transport_->poll(result)) return;
    const InFlight kind = in_flight_;
    // Cleared before the handler runs, because the handler may start the next source and set it
    // again; clearing it afterwards would lose that download.
    in_flight_ = InFlight::None;
    if (kind == InFlight::Test) {
      handle_test_answer(result);
    } else {
      handle_refresh_answer(result, now_ms);
    }
    if (in_flight_ != InFlight::None) return;
  }
  // A wanted test waits for the whole running cycle, as the handler chains source after source
  // before this point is reached. It then goes ahead of a due refresh.
  if (test_requested_) {
    test_requested_ = false;
    if (!transport_->available()) {
      end_test("no_network");
    } else if (!clock_valid_) {
      end_test("no_clock");
    } else {
      test_index_ = 0;
      if (!start_test_download()) end_test("unreachable");
      return;
    }
  }
  // The schedule is kept while a list is simulated, so a refresh that fell due meanwhile can start
  // once the simulation ends.
  if (simulated_ || !config_.enabled || !calendar_config_problem(config_, nullptr)) return;
  step_refresh(now_ms);
}

void CalendarService::step_refresh(uint32_t now_ms) {
  if (clock_valid_ && has_data_ && local_day(now_utc_, config_.tz) != refresh_day_) {
    // A new local day: the window moves, unless a refresh is due soon anyway.
    if (!armed_ ||
        static_cast<int32_t>(next_fetch_ms_ - now_ms) > static_cast<int32_t>(kNewDayDelayMs)) {
      // Noted at once so that this branch runs once per date; otherwise the following updates
      // would keep pushing the time out. A refresh due in 600 s is pulled forward to 2 to 32 s
      // from now.
      refresh_day_ = local_day(now_utc_, config_.tz);
      armed_ = true;
      next_fetch_ms_ = now_ms + kNewDayDelayMs + next_random() % (kNewDayJitterMs + 1);
    }
  }
  if (!armed_ || !deadline_reached(now_ms, next_fetch_ms_)) return;
  if (!clock_valid_) {
    // Waiting for the clock or the network is no failure: fail_count_ stays, so the back-off does
    // not grow.
    next_fetch_ms_ = now_ms + kNotReadyRetryMs;
    note_waiting("no_clock");
    return;
  }
  if (!transport_->available()) {
    next_fetch_ms_ = now_ms + kNotReadyRetryMs;
    note_waiting("no_network");
    return;
  }
  // Only the state of the cycle is cleared. source_events_ and source_ok_ carry over, so a source
  // that fails this time still contributes its last good list.
  cycle_error_.clear();
  cycle_failed_ = false;
  min_retry_ms_ = 0;
  source_index_ = 0;
  if (start_download(config_, 0)) {
    in_flight_ = InFlight::Refresh;
    // Remembered to recognise an answer that configure has overtaken. armed_ then stays false
    // until schedule_refresh or configure sets a new time.
    request_serial_ = config_serial_;
    armed_ = false;
  } else {
    next_fetch_ms_ = now_ms + kNotReadyRetryMs;
  }
}

// Why nothing arrives, while there is nothing to show; fail count and
// error flag stay, so the status stays "loading".
void CalendarService::note_waiting(const char* word) {
  if (!has_data_ && last_error_.empty()) last_error_ = word;
}

void CalendarService::handle_refresh_answer(const CalHttpResult& result, uint32_t now_ms) {
  // Asked under a configuration that has changed since: dropped, no back-off.
  if (request_serial_ != config_serial_) return;
  Answer answer;
  const bool ok = handle_answer(config_, source_index_, result, answer);
  if (ok && source_index_ < source_events_.size()) {
    source_events_[source_index_] = std::move(answer.events);
    source_ok_[source_index_] = true;
    if (is_ical(config_)) {
      ical_name_ = std::move(answer.name);
      ical_stats_ = answer.stats;
    }
  } else if (!ok) {
    if (is_ical(config_)) ical_stats_ = answer.stats;
    cycle_error_ = std::move(answer.error);
    // Stays set for the rest of the cycle, so one failed source makes the whole cycle count as
    // failed, though the remaining ones are still asked. With several failures the last error word
    // wins.
    cycle_failed_ = true;
    if (refused_status(result.status)) min_retry_ms_ = kRefusedRetryMs;
  }
  ++source_index_;
  if (source_index_ < count_valid_calendars(config_) && start_download(config_, source_index_)) {
    in_flight_ = InFlight::Refresh;
    return;
  }
  schedule_refresh(now_ms);
}

void CalendarService::handle_test_answer(const CalHttpResult& result) {
  Answer answer;
  // handle_answer fills name and stats only for iCalendar, so the values so far are passed through
  // it to survive an answer that sets neither.
  answer.name = std::move(test_.name);
  answer.stats = test_.stats;
  const bool ok = handle_answer(test_config_, test_index_, result, answer);
  test_.name = std::move(answer.name);
  test_.stats = answer.stats;
  test_.events += static_cast<uint32_t>(answer.events.size());
  // Unlike a refresh, a test ends at its first failing calendar; the events counted before it stay
  // in the result.
  if (!ok) {
    end_test(answer.error.c_str());
    return;
  }
  ++test_index_;
  if (test_index_ < count_valid_calendars(test_config_) && start_test_download()) return;
  end_test(nullptr);
}

bool CalendarService::start_test_download() {
  if (!start_download(test_config_, test_index_)) return false;
  in_flight_ = InFlight::Test;
  return true;
}

// A null error ends the test with success.
void CalendarService::end_test(const char* error) {
  test_.done = true;
  test_.ok = error == nullptr;
  test_.error = error == nullptr ? "" : error;
  // The copy of the tested configuration, token included, is not kept beyond the result.
  test_config_ = CalendarConfig();
}

void CalendarService::query_window(const CalendarConfig& config, int64_t& start,
                                   int64_t& end) const {
  const int64_t today = local_day(now_utc_, config.tz);
  // Both ends are converted from local midnights separately. Adding days times 86400 to the UTC
  // start would miss midnight by the offset change when daylight saving time begins or ends inside
  // the window.
  start = config.tz.local_to_utc(today * kSecondsPerDay);
  end = config.tz.local_to_utc((today + config.days) * kSecondsPerDay);
}

bool CalendarService::start_download(const CalendarConfig& config, size_t index) {
  int64_t window_start = 0;
  int64_t window_end = 0;
  query_window(config, window_start, window_end);
  CalHttpRequest request;
  if (is_ical(config)) {
    request.url = config.ical_url;
    request.max_bytes = kMaxIcalBytes;
    // The sink must be ready before start, since the worker thread may write to it from then on.
    ics_sink_.parser.reset(IcsParser::Options{window_start, window_end, config.tz});
    return transport_->start(request, &ics_sink_);
  }
  if (!ha_calendar_request(config, index, window_start, window_end, request)) return false;
  body_sink_.prepare(kMaxHaCalendarBytes);
  return transport_->start(request, &body_sink_);
}

bool CalendarService::handle_answer(const CalendarConfig& config, size_t index,
                                    const CalHttpResult& result, Answer& answer) {
  IcsParser& parser = ics_sink_.parser;
  if (is_ical(config)) answer.stats = parser.stats();  // how far it came, also on failure
  bool ok = false;
  // The order of checks picks the error word. An HTTP refusal comes first, as its page would
  // otherwise count as a malformed calendar. A sink's own refusal comes before status 0, so that a
  // body it rejected is not reported as unreachable.
  if (result.status != 0 && result.status != 200) {
    answer.error = fetch_error_text(result);
  } else if (!is_ical(config)) {
    if (body_sink_.overflow) {
      answer.error = "too_large";
    } else if (result.status == 0) {
      answer.error = fetch_error_text(result);
    } else if (!parse_ha_calendar_events(body_sink_.body.data(), body_sink_.body.size(),
                                         config.tz, static_cast<uint8_t>(index), answer.events,
                                         nullptr)) {
      answer.error = "invalid_answer";
    } else {
      keep_earliest(answer.events, kMaxEventsPerSource);
      ok = true;
    }
  } else if (parser.stopped()) {
    answer.error = "not_ics";
  } else if (result.status == 0) {
    answer.error = fetch_error_text(result);
  } else if (parser.finish(answer.events, &answer.error)) {
    // The copy above was taken before finish ran. Stats and name must both be read before the
    // reset below.
    answer.stats = parser.stats();
    answer.name = parser.calendar_name();
    ok = true;
  }
  // Neither the body nor the parser's lists are needed any more.
  if (is_ical(config)) {
    parser.reset(released_parser());
  } else {
    body_sink_.release();
  }
  return ok;
}

void CalendarService::schedule_refresh(uint32_t now_ms) {
  // True once any source has delivered since the last configure, not just in this cycle.
  const bool any_ok = std::find(source_ok_.begin(), source_ok_.end(), true) != source_ok_.end();
  if (any_ok) has_data_ = true;
  uint32_t delay_ms = 0;
  uint32_t jitter_ms = 0;
  if (cycle_failed_) {
    has_error_ = true;
    last_error_ = cycle_error_;
    const size_t step = std::min<size_t>(fail_count_, std::size(kRetryStepsMin) - 1);
    // With no earlier failures a timeout waits 1 minute, but a 404 waits 30, as the larger value
    // wins. After seven failures the step is held at the last entry, 15 minutes.
    delay_ms = std::max(kRetryStepsMin[step] * kMsPerMinute, min_retry_ms_);
    if (fail_count_ < kMaxFailCount) ++fail_count_;
    // Without this, step_refresh could take the date as new and cut the back-off to 2 to 32 s.
    if (any_ok) refresh_day_ = local_day(now_utc_, config_.tz);
    jitter_ms = kRetryJitterMs;
  } else {
    fail_count_ = 0;
    has_error_ = false;
    last_error_.clear();
    fetched_at_ms_ = now_ms;
    refresh_day_ = local_day(now_utc_, config_.tz);
    delay_ms = kRefreshMs;
    jitter_ms = kRefreshJitterMs;
  }
  next_fetch_ms_ = now_ms + delay_ms + next_random() % (jitter_ms + 1);
  armed_ = true;
  merge_events();
  // Counts the finished cycle on top of a change in merge_events, so the revision may rise by two;
  // readers should compare it for inequality.
  ++revision_;
}

void CalendarService::merge_events() {
  if (simulated_) return;
  std::vector<CalendarEvent> merged;
  for (const std::vector<CalendarEvent>& list : source_events_) {
    merged.insert(merged.end(), list.begin(), list.end());
  }
  sort_events(merged, config_.tz);
  // Cut after sorting, so the first 64 in list order stay, whichever source they came from.
  if (merged.size() > kMaxMergedEvents) merged.resize(kMaxMergedEvents);
  const uint32_t fingerprint = hash_events(merged);
  if (fingerprint == events_hash_ && merged.size() == events_.size()) return;
  // References to elements obtained through events() end here.
  events_ = std::move(merged);
  events_hash_ = fingerprint;
  ++revision_;
}

void CalendarService::configure(const CalendarConfig& config, uint32_t now_ms) {
  CalendarConfig live = live_form(config);
  if (same_config(live, config_)) return;
  config_ = std::move(live);
  // A running download is not cancelled: its answer is still polled, then dropped because the
  // serial differs.
  ++config_serial_;
  const size_t sources = is_ical(config_) ? (config_.ical_url.empty() ? 0 : 1)
                                          : config_.calendars.size();
  source_events_.assign(sources, {});
  source_ok_.assign(sources, false);
  has_data_ = false;
  fail_count_ = 0;
  has_error_ = false;
  last_error_.clear();
  ical_name_.clear();
  ical_stats_ = IcsParser::Stats();
  armed_ = false;
  if (config_.enabled && calendar_config_problem(config_, nullptr)) {
    armed_ = true;
    next_fetch_ms_ = now_ms + kFirstRefreshMs;
  }
  // The source lists are empty now, so this takes the old configuration's events off the list at
  // once, unless a simulated one is shown.
  merge_events();
}

void CalendarService::start_test(const CalendarConfig& config) {
  test_ = CalendarTest();
  test_.started = true;
  std::string problem;
  if (!calendar_config_problem(config, &problem)) {
    test_.done = true;
    test_.error = problem;
    return;
  }
  test_config_ = config;
  // Days and zone come from the running configuration, so the test asks for the same window as a
  // refresh.
  test_config_.days = config_.days;
  test_config_.tz = config_.tz;
  test_requested_ = true;
}

void CalendarService::set_simulated(const std::vector<CalendarEvent>* list) {
  // Set before merge_events is called below, which returns at once while it is true.
  simulated_ = list != nullptr;
  if (list != nullptr) {
    events_ = *list;
    sort_events(events_, config_.tz);
    ++revision_;
    // Marked, so that the next merge after the simulation always publishes.
    events_hash_ = hash_events(events_) ^ kSimulatedHashMark;
    return;
  }
  merge_events();
  ++revision_;
}

}  // namespace vormelind
