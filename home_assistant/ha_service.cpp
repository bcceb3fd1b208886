#include "home_assistant/ha_service.h"

#include <utility>

#include "core/deadline.h"
#include "core/text_helpers.h"
#include "home_assistant/ha_answers.h"
#include "home_assistant/ha_error_words.h"

namespace vormelind {
namespace {

constexpr uint64_t kAnswerBytes = 65536;
constexpr uint64_t kConfigAnswerBytes = 16384;
constexpr uint64_t kStatesListBytes = 16777216;
constexpr uint64_t kListMaxEntities = 3000;
constexpr uint32_t kFastRefreshMs = 5000;
constexpr uint32_t kSlowRefreshMs = 30000;
constexpr uint32_t kAfterActionRefreshMs = 1000;
// The longest wait an entry is planned with; a missing one waits as long.
constexpr uint32_t kLongestRefreshMs = kSlowRefreshMs;
constexpr uint32_t kNoNetworkRetryMs = 5000;
constexpr uint32_t kUnauthorizedPauseMs = 300000;
constexpr uint8_t kMaxFailures = 250;

HaHttpRequest get_request(const std::string& url, const std::string& token, uint64_t max_bytes) {
  HaHttpRequest request;
  request.method = "GET";
  request.url = url;
  request.token = token;
  request.max_bytes = max_bytes;
  return request;
}

}  // namespace

HaService::HaService() { tracked_.reserve(kMaxTracked); }

HaLinkState HaService::link_state() const {
  if (simulated_) return HaLinkState::Simulated;
  if (!enabled_) return HaLinkState::Off;
  if (url_.empty() || token_.empty()) return HaLinkState::NotConfigured;
  return link_;
}

void HaService::configure(const HaConfig& config, uint32_t now_ms) {
  std::string url;
  if (!normalize_url(config.url, &url)) url.clear();
  const bool changed = url != url_ || config.token != token_ || config.enabled != enabled_;
  enabled_ = config.enabled;
  url_ = std::move(url);
  token_ = config.token;
  if (changed) {
    forget_link_side();
    actions_.clear();
    failures_ = 0;
    retry_wait_ = false;
    error_.clear();
    link_ = HaLinkState::Connecting;
    simulated_ = false;
    ++generation_;
  } else {
    retry_wait_ = false;  // applying the same settings ends a back-off at once
  }
  merge_watch(config.watch, now_ms);
  ++revision_;
}

void HaService::update(uint32_t now_ms) {
  if (in_flight_ != HaRequestKind::None) {
    if (transport_ == nullptr) return;
    HaHttpResult result;
    if (!transport_->poll(result)) return;
    switch (std::exchange(in_flight_, HaRequestKind::None)) {
      case HaRequestKind::State: on_states_answer(result, now_ms); break;
      case HaRequestKind::Service: on_service_answer(result, now_ms); break;
      case HaRequestKind::Test: on_test_answer(result); break;
      case HaRequestKind::List: on_list_answer(result, now_ms); break;
      case HaRequestKind::None: break;
    }
  }
  send_next(now_ms);
}

bool HaService::transport_available() const {
  // No transport at all is treated as one that is offline, so the jobs end.
  return transport_ != nullptr && transport_->available();
}

bool HaService::start(const HaHttpRequest& request, HaRequestKind kind) {
  if (!transport_->start(request)) return false;
  in_flight_ = kind;
  in_flight_generation_ = generation_;
  return true;
}

void HaService::send_next(uint32_t now_ms) {
  if (test_requested_) {
    test_requested_ = !send_test();
    return;
  }
  if (list_requested_) {
    list_requested_ = !send_list();
    return;
  }
  const HaLinkState link = link_state();
  if (link == HaLinkState::Off || link == HaLinkState::NotConfigured ||
      link == HaLinkState::Simulated || link_ == HaLinkState::Off) {
    return;
  }
  if (!actions_.empty()) {
    send_action(now_ms);
  } else {
    send_state_refresh(now_ms);
  }
}

// True when the test is under way or finished; false to try again later.
bool HaService::send_test() {
  if (!transport_available()) {
    test_.done = true;
    test_.error = "no_network";
    test_token_.clear();
    return true;
  }
  return start(get_request(test_url_ + "/api/config", test_token_, kConfigAnswerBytes),
               HaRequestKind::Test);
}

bool HaService::send_list() {
  if (!transport_available()) {
    list_.done = true;
    list_.error = "no_network";
    list_token_.clear();
    return true;
  }
  list_sink_.reader.reset(kListMaxEntities, kListMinFreeHeapBytes);
  HaHttpRequest request = get_request(list_url_ + "/api/states", list_token_, kStatesListBytes);
  request.sink = &list_sink_;
  return start(request, HaRequestKind::List);
}

void HaService::send_action(uint32_t now_ms) {
  const HaActionRequest& action = actions_.front();
  if (!transport_available()) {
    mark_action_failed(action.entity_id, now_ms);
    actions_.pop_front();
    ++revision_;
    return;
  }
  HaHttpRequest request = get_request(
      url_ + "/api/services/" + action.domain + "/" + action.service, token_, kAnswerBytes);
  request.method = "POST";
  // Entity ids hold only a-z, 0-9, '_' and '.', so nothing needs escaping.
  request.body = "{\"entity_id\":\"" + action.entity_id + "\"}";
  if (!start(request, HaRequestKind::Service)) return;
  in_flight_action_ = std::move(actions_.front());
  actions_.pop_front();
}

void HaService::send_state_refresh(uint32_t now_ms) {
  if (retry_wait_) {
    if (!deadline_reached(now_ms, retry_at_)) return;
    // Ended: kept on, it would read as ahead again 2^31 ms later.
    retry_wait_ = false;
  }
  const HaTrackedEntity* due = nullptr;
  for (HaTrackedEntity& entry : tracked_) {
    // Further ahead than any wait: kept from before a long stretch without
    // refreshes (the module off), so long due.
    if (!due_reached(now_ms, entry.next_refresh_ms, kLongestRefreshMs)) continue;
    if (!deadline_reached(now_ms, entry.next_refresh_ms)) entry.next_refresh_ms = now_ms;
    if (due == nullptr || static_cast<int32_t>(entry.next_refresh_ms - due->next_refresh_ms) < 0) {
      due = &entry;
    }
  }
  if (due == nullptr) return;
  if (!transport_available()) {
    set_link(HaLinkState::Unreachable, "no_network");
    retry_wait_ = true;
    retry_at_ = now_ms + kNoNetworkRetryMs;
    return;
  }
  if (start(get_request(url_ + "/api/states/" + due->entity_id, token_, kAnswerBytes),
            HaRequestKind::State)) {
    in_flight_entity_ = due->entity_id;
  }
}

void HaService::on_states_answer(const HaHttpResult& result, uint32_t now_ms) {
  if (in_flight_generation_ != generation_) return;  // asked with the old address or token
  HaTrackedEntity* entry = find(in_flight_entity_.c_str());
  if (result.status == 200) {
    HaEntity fresh;
    if (!parse_state_answer(result.body, fresh, nullptr) || fresh.entity_id != in_flight_entity_) {
      link_ = HaLinkState::Error;
      error_ = "invalid_answer";
      ++revision_;
      if (entry != nullptr) entry->next_refresh_ms = now_ms + kSlowRefreshMs;
      return;
    }
    mark_link_ok();
    apply_state(fresh, now_ms);
    if (entry != nullptr) {
      entry->next_refresh_ms = now_ms + (entry->fast ? kFastRefreshMs : kSlowRefreshMs);
    }
  } else if (result.status == 404) {
    mark_link_ok();
    if (entry != nullptr) mark_missing(*entry, now_ms);
  } else if (ha_too_large(result)) {
    // The server answered, and will answer as much again: the word tells,
    // but a pause would only hold back the entities that can be read, and
    // this one waits its 30 s instead of being asked first.
    set_link(HaLinkState::Unreachable, ha_result_word(result));
    if (entry != nullptr) entry->next_refresh_ms = now_ms + kSlowRefreshMs;
  } else {
    on_http_error(result, now_ms);  // the entry stays due, first once the pause ends
  }
}

void HaService::on_service_answer(const HaHttpResult& result, uint32_t now_ms) {
  if (in_flight_generation_ != generation_) return;
  HaTrackedEntity* entry = find(in_flight_action_.entity_id.c_str());
  if (result.status == 200 || result.status == 201) {
    // An unreadable body applies nothing; the call still succeeded.
    std::vector<HaEntity> changed;
    parse_changed_states(result.body, changed, nullptr);
    for (const HaEntity& fresh : changed) apply_state(fresh, now_ms);
    if (entry != nullptr) {
      entry->pending = false;
      entry->action_failed = false;
      entry->next_refresh_ms = now_ms + kAfterActionRefreshMs;
    }
    failures_ = 0;
    retry_wait_ = false;
    if (link_ != HaLinkState::Ok) {
      link_ = HaLinkState::Ok;
      error_.clear();
    }
  } else {
    mark_action_failed(in_flight_action_.entity_id, now_ms);
    // 400 and 404 refuse this one call; the link is fine.
    if (result.status != 400 && result.status != 404) on_http_error(result, now_ms);
  }
  ++revision_;
}

void HaService::set_link(HaLinkState link, std::string error) {
  if (link == link_ && error == error_) return;
  link_ = link;
  error_ = std::move(error);
  ++revision_;
}

void HaService::mark_link_ok() {
  failures_ = 0;
  retry_wait_ = false;
  set_link(HaLinkState::Ok, "");
}

void HaService::on_http_error(const HaHttpResult& result, uint32_t now_ms) {
  retry_wait_ = true;
  if (result.status == 401 || result.status == 403) {
    set_link(HaLinkState::Unauthorized, "unauthorized");
    retry_at_ = now_ms + kUnauthorizedPauseMs;
  } else {
    set_link(result.status == 0 ? HaLinkState::Unreachable : HaLinkState::Error,
             ha_result_word(result));
    retry_at_ = now_ms + retry_delay_ms(failures_);
    if (failures_ < kMaxFailures) ++failures_;
  }
}

}  // namespace vormelind
