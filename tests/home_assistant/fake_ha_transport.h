#pragma once

#include <string>
#include <vector>

#include "core/ha_transport.h"
#include "home_assistant/ha_service.h"

namespace vormelind::testing {

// A transport the test drives: every started request is recorded, and the
// running one finishes when the test answers it; the body then reaches a
// sink the way the real transports hand it over.
class FakeHaTransport final : public HaTransport {
 public:
  bool online = true;
  bool refuse_starts = false;
  std::vector<HaHttpRequest> started;

  bool available() override { return online; }
  bool start(const HaHttpRequest& request) override {
    if (refuse_starts || running_) return false;
    started.push_back(request);
    running_ = true;
    return true;
  }
  bool poll(HaHttpResult& result) override {
    if (!running_ || !answered_) return false;
    started.back().deliver_body(answer_);
    result = std::move(answer_);
    running_ = answered_ = false;
    return true;
  }

  void answer(int status, std::string body = "", std::string error = "") {
    answer_ = {status, std::move(body), std::move(error)};
    answered_ = true;
  }
  bool running() const { return running_; }
  // The path of the last started request after the server address.
  std::string last_path() const {
    if (started.empty()) return "";
    const std::string& url = started.back().url;
    const size_t api = url.find("/api/");
    return api == std::string::npos ? url : url.substr(api);
  }

 private:
  bool running_ = false;
  bool answered_ = false;
  HaHttpResult answer_;
};

// A states answer of `entities` sensors "sensor.s0", "sensor.s1", ...
inline std::string states_list(int entities) {
  std::string text = "[";
  for (int i = 0; i < entities; ++i) {
    if (i > 0) text += ",";
    text += R"({"entity_id":"sensor.s)" + std::to_string(i) +
            R"(","state":"1","attributes":{"friendly_name":"S","unit_of_measurement":"W"}})";
  }
  return text + "]";
}

inline std::string state_body(const std::string& id, const std::string& state,
                              const std::string& name = "") {
  return R"({"entity_id":")" + id + R"(","state":")" + state +
         R"(","attributes":{"friendly_name":")" + name + "\"}}";
}

inline HaConfig ha_config(std::vector<HaWatchItem> watch, const std::string& token = "secret") {
  return {true, "http://ha.local:8123/", token, std::move(watch)};
}

}  // namespace vormelind::testing
