#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/ha_body_sink.h"
#include "core/ha_transport.h"
#include "home_assistant/ha_records.h"
#include "home_assistant/ha_states_reader.h"
#include "home_assistant/home_assistant_source.h"
#include "home_assistant/string_pool.h"

namespace vormelind {

enum class HaRequestKind : uint8_t { None, State, Service, Test, List };

// One watched entity with its last known state.
struct HaTrackedEntity {
  std::string entity_id;
  bool fast = false;  // read every 5 s instead of every 30 s
  uint32_t next_refresh_ms = 0;
  bool seen = false;  // an answer arrived since the entry was made or the link settings changed
  HaEntity entity;
  bool pending = false;  // an action is queued or running
  uint32_t action_failed_ms = 0;
  bool action_failed = false;
};

// One waiting service call.
struct HaActionRequest {
  std::string entity_id;
  std::string domain;
  std::string service;
};

struct HaTestResult {
  bool started = false;
  bool done = false;
  bool ok = false;
  uint32_t http_status = 0;
  std::string error;
  std::string version;
  std::string location_name;
};

// The settings page's entity list: id, name and unit of each kept entity.
struct HaEntityList {
  std::string source_url;
  uint32_t fetched_ms = 0;
  bool started = false;
  bool done = false;
  bool ok = false;
  std::string error;
  StringPool pool;
  uint64_t total = 0;  // entities with a valid id in the answer, kept or not
  uint64_t bytes_read = 0;
};

// The core's connection to one Home Assistant server: keeps up to 24
// watched entities current by polling their states one at a time, sends
// queued service calls in order, records state changes for the reaction
// rules, and runs the entity list and the connection test for the settings
// page. At most one request is in flight; everything runs on the main
// thread except the list sink, which the transport's worker feeds while
// the main thread leaves it alone.
class HaService final : public HomeAssistantSource {
 public:
  static constexpr size_t kMaxTracked = 24;
  static constexpr size_t kMaxQueuedActions = 8;
  static constexpr uint32_t kRecentFailureMs = 5000;
  // Below this much free memory the entity list is neither started nor read on.
  static constexpr size_t kListMinFreeHeapBytes = 20480;

  HaService();
  HaService(const HaService&) = delete;
  HaService& operator=(const HaService&) = delete;

  // Borrowed, never owned; null sends nothing and fails the jobs.
  void set_transport(HaTransport* transport) { transport_ = transport; }
  void configure(const HaConfig& config, uint32_t now_ms);

  const char* name() const override { return "home_assistant"; }
  void update(uint32_t now_ms) override;
  HaLinkState link_state() const override;
  const HaEntity* entity(const char* entity_id) const override;
  bool request_action(const char* entity_id, HaAction action) override;
  bool is_pending(const char* entity_id) const override;
  bool recently_changed(const char* entity_id, uint32_t now_ms) const override;

  // Moves the waiting changes, oldest first, to the end of `out`.
  void take_changes(std::vector<HaStateChange>& out);
  // Feeds a state without a server; without an address or a transport this
  // switches to simulated mode, where actions change states locally.
  void inject_state(const HaEntity& fresh, uint32_t now_ms);

  // Jobs for the settings page, with their own address and token; sent
  // before anything else, also while the module is off.
  void start_entity_list(const std::string& url, const std::string& token, bool force,
                         uint32_t now_ms);
  void start_test(const std::string& url, const std::string& token);

  uint32_t revision() const override { return revision_; }
  const std::vector<HaWatchItem>& watch() const { return watch_; }
  const std::string& error() const { return error_; }
  const HaTestResult& test_result() const { return test_; }
  const HaEntityList& entity_list() const { return list_; }

 private:
  class ListSink final : public HaBodySink {
   public:
    bool write(const char* data, size_t length) override { return reader.feed(data, length); }
    HaStatesReader reader;
  };

  // Request cycle.
  void send_next(uint32_t now_ms);
  bool send_test();
  bool send_list();
  void send_action(uint32_t now_ms);
  void send_state_refresh(uint32_t now_ms);
  bool transport_available() const;
  bool start(const HaHttpRequest& request, HaRequestKind kind);
  void on_states_answer(const HaHttpResult& result, uint32_t now_ms);
  void on_service_answer(const HaHttpResult& result, uint32_t now_ms);
  // Stores the link and its word; a difference is a change readers see.
  void set_link(HaLinkState link, std::string error);
  void mark_link_ok();
  void on_http_error(const HaHttpResult& result, uint32_t now_ms);

  // Tracked entities.
  HaTrackedEntity* find(const char* entity_id);
  const HaTrackedEntity* find(const char* entity_id) const;
  void merge_watch(const std::vector<HaWatchItem>& items, uint32_t now_ms);
  void forget_link_side();
  void apply_state(const HaEntity& fresh, uint32_t now_ms);
  void mark_missing(HaTrackedEntity& entry, uint32_t now_ms);
  void mark_action_failed(const std::string& entity_id, uint32_t now_ms);
  void simulate_action(const char* entity_id, const std::string& domain,
                       const std::string& service);

  // Entity list and connection test.
  void on_test_answer(const HaHttpResult& result);
  void on_list_answer(const HaHttpResult& result, uint32_t now_ms);
  void discard_list();

  uint32_t revision_ = 0;
  HaTransport* transport_ = nullptr;
  bool enabled_ = false;
  std::string url_;
  std::string token_;
  std::vector<HaWatchItem> watch_;
  std::vector<HaTrackedEntity> tracked_;  // holds kMaxTracked places, so records never move
  std::deque<HaActionRequest> actions_;
  std::vector<HaStateChange> changes_;
  HaRequestKind in_flight_ = HaRequestKind::None;
  std::string in_flight_entity_;
  HaActionRequest in_flight_action_;
  // Raised when the address, token or switch change; an answer to a request
  // made under an older generation leaves the link and the entities alone.
  uint32_t generation_ = 0;
  uint32_t in_flight_generation_ = 0;
  bool test_requested_ = false;
  std::string test_url_;
  std::string test_token_;
  HaTestResult test_;
  ListSink list_sink_;
  bool list_requested_ = false;
  std::string list_url_;
  std::string list_token_;
  HaEntityList list_;
  HaLinkState link_ = HaLinkState::Off;
  bool simulated_ = false;
  uint8_t failures_ = 0;
  uint32_t retry_at_ = 0;
  bool retry_wait_ = false;
  std::string error_;
};

}  // namespace vormelind
