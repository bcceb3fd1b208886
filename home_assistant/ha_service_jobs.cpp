// The settings page's jobs of HaService: the entity list and the connection test.
#include <cstring>

#include "core/big_alloc.h"
#include "core/connection_target.h"
#include "home_assistant/ha_answers.h"
#include "home_assistant/ha_error_words.h"
#include "home_assistant/ha_service.h"

namespace vormelind {
namespace {

constexpr uint32_t kListReuseMs = 59999;  // a list younger than 60 s is reused

}  // namespace

// Gives the pool's memory back and zeroes the two counts, but leaves started, done, ok and error
// to the caller. Both callers set those right after.
void HaService::discard_list() {
  list_.pool.clear();
  list_.total = 0;
  list_.bytes_read = 0;
}

// Either settles list_ at once (refused target, low memory) or ends by raising list_requested_;
// on_list_answer then completes the list. The target is checked before anything else, so a bad
// address or token replaces even a fresh list with the refusal.
void HaService::start_entity_list(const std::string& url, const std::string& token, bool force,
                                  uint32_t now_ms) {
  std::string normalized;
  if (const char* refused = refuse_connection_target(url, token, &normalized)) {
    discard_list();
    list_.started = true;
    list_.done = true;
    list_.ok = false;
    list_.error = refused;
    return;
  }
  // Holds for a forced call too. list_url_ must keep naming the request under way, because
  // on_list_answer files the result under it.
  if (list_requested_ || in_flight_ == HaRequestKind::List) return;
  // A failed list is never reused, and neither is one from another address. At an age of 59999 ms
  // the list still serves; at 60000 ms it is fetched again.
  if (!force && list_.done && list_.ok && list_.source_url == normalized &&
      now_ms - list_.fetched_ms <= kListReuseMs) {
    return;
  }
  // The old list goes before the heap is measured, so its memory counts as free for the new one.
  discard_list();
  list_.started = false;
  list_.done = false;
  list_.ok = false;
  list_.error.clear();
  if (free_heap() < kListMinFreeHeapBytes) {
    list_.started = true;
    list_.done = true;
    list_.error = "low_memory";
    return;
  }
  list_url_ = std::move(normalized);
  list_token_ = token;
  list_.started = true;
  list_requested_ = true;
}

void HaService::start_test(const std::string& url, const std::string& token) {
  if (begin_connection_test(test_, url, token, test_url_, test_token_)) test_requested_ = true;
}

void HaService::on_test_answer(const HaHttpResult& result) {
  // Built afresh: an answer that follows an earlier one must not keep its word.
  HaTestResult answered;
  answered.started = true;
  answered.done = true;
  answered.http_status = static_cast<uint32_t>(result.status);
  if (result.status == 200) {
    HaServerInfo info;
    // A 200 alone is no success: the body must also parse as a Home Assistant configuration.
    answered.ok = parse_ha_config(result.body, info, nullptr);
    if (answered.ok) {
      answered.version = std::move(info.version);
      answered.location_name = std::move(info.location_name);
    } else {
      answered.error = "invalid_answer";
    }
  } else {
    answered.error = ha_result_word(result);
  }
  test_ = std::move(answered);
  // A test started while this one ran still needs its token.
  if (!test_requested_) test_token_.clear();
}

// The body was digested by the sink's reader, so only its closing check and the handover remain.
// The failure branches leave ok alone: it is still false from the start.
void HaService::on_list_answer(const HaHttpResult& result, uint32_t now_ms) {
  HaStatesReader& reader = list_sink_.reader;
  list_.done = true;
  list_.error.clear();  // a refused start during the request may have left one
  list_.bytes_read = reader.bytes_read();
  if (result.status == 200) {
    list_.ok = reader.finish();
    if (list_.ok) {
      // The count is read after the move, which takes only the pool. It may exceed the pool's
      // size, since the reader goes on counting past its entity limit.
      list_.pool = std::move(reader.pool());
      list_.total = reader.count();
      list_.source_url = list_url_;
      list_.fetched_ms = now_ms;
    } else {
      // Compared by text, because equal literals in two source files need not share an address.
      const bool low_memory =
          reader.error() != nullptr && std::strcmp(reader.error(), "low_memory") == 0;
      list_.error = low_memory ? "low_memory" : "invalid_answer";
    }
  } else if (ha_too_large(result)) {
    list_.error = "too_large";
  } else {
    list_.error = ha_result_word(result);
  }
  // After a failure this frees the entities gathered so far; after a success the pool was already
  // emptied by the move.
  reader.pool().clear();
  list_token_.clear();
}

}  // namespace vormelind
