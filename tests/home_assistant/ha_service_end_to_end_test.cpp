// The service against a small fake Home Assistant on 127.0.0.1, through the
// platform's real transport.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/test_http_server.h"
#include "home_assistant/ha_service.h"
#include "platform/transports.h"

namespace vormelind {
namespace {

constexpr const char* kToken = "good-token";

// The handlers run on the server's side while the test steps the service on its own thread, so
// kitchen and the call_ fields are read and written under the mutex. The handlers capture this,
// which ties them to the object's address.
class FakeHomeAssistant {
 public:
  FakeHomeAssistant() {
    httplib::Server& s = server.server();
    s.Get("/api/config", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorized(req, res)) return;
      res.set_content(
          R"({"location_name":"Zuhause","version":"2026.12.1","time_zone":"Europe/Berlin"})",
          "application/json");
    });
    s.Get("/api/states", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorized(req, res)) return;
      res.set_content(
          R"([{"entity_id":"sensor.power","state":"12",
        "attributes":{"unit_of_measurement":"W","friendly_name":"Power"}},
        {"entity_id":"light.kitchen","state":"off","attributes":{"friendly_name":"Kitchen"}}])",
          "application/json");
    });
    s.Get("/api/states/light.kitchen", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorized(req, res)) return;
      std::lock_guard<std::mutex> lock(mutex);
      res.set_content(R"({"entity_id":"light.kitchen","state":")" + kitchen +
                          R"(","attributes":{"friendly_name":"Kitchen"}})",
                      "application/json");
    });
    s.Get("/api/states/sensor.gone", [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorized(req, res)) return;
      res.status = 404;
      res.set_content(R"({"message":"Entity not found."})", "application/json");
    });
    // Flips the stored state and answers with the new one, as a list of changed entities. The
    // request body and headers are kept so the test can check what was really sent.
    s.Post("/api/services/light/toggle",
           [this](const httplib::Request& req, httplib::Response& res) {
             if (!authorized(req, res)) return;
             std::lock_guard<std::mutex> lock(mutex);
             call_body = req.body;
             call_authorization = req.get_header_value("Authorization");
             call_content_type = req.get_header_value("Content-Type");
             kitchen = kitchen == "on" ? "off" : "on";
             res.set_content(
                 R"([{"entity_id":"light.kitchen","state":")" + kitchen + R"(","attributes":{}}])",
                 "application/json");
           });
  }

  // On a wrong token this has already written the 401 answer, so a handler must return at once and
  // not set content of its own.
  bool authorized(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") == std::string("Bearer ") + kToken) return true;
    res.status = 401;
    res.set_content("401: Unauthorized", "text/plain");
    return false;
  }

  std::string base() const { return server.url(""); }

  sim::testing::TestHttpServer server;
  std::mutex mutex;
  std::string kitchen = "off";
  std::string call_body;
  std::string call_content_type;
  std::string call_authorization;
};

class HaServiceEndToEnd : public ::testing::Test {
 protected:
  // The server has to run before a test asks for its address or the service sends anything. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(home.server.start());
    service.set_transport(&sim::ha_transport());
  }

  // Steps the service until `done` holds; the clock advances 10 ms a step.
  bool run_until(const std::function<bool()>& done) {
    // Two clocks are at work: the real one ends a hung test after 10 seconds, while the service
    // sees only now_ms. That one moves 10 ms for each sleep of 2 ms, so the service's waiting
    // times pass faster than real time.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      service.update(now_ms);
      now_ms += 10;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  FakeHomeAssistant home;
  // Declared after home, so it is destroyed first, while the server object still exists.
  HaService service;
  // Kept across run_until calls, so the service never sees its clock step back within a test.
  uint32_t now_ms = 1000;
};

TEST_F(HaServiceEndToEnd, ConnectionTestAndEntityList) {
  // The connection test takes its own address and token and runs without a configure call.
  service.start_test(home.base(), kToken);
  ASSERT_TRUE(run_until([&] { return service.test_result().done; }));
  EXPECT_TRUE(service.test_result().ok);
  EXPECT_EQ(service.test_result().http_status, 200u);
  EXPECT_EQ(service.test_result().version, "2026.12.1");
  EXPECT_EQ(service.test_result().location_name, "Zuhause");

  // Starting a second test must reset done; otherwise run_until would return at once with the
  // successful result of the first.
  service.start_test(home.base(), "wrong");
  ASSERT_TRUE(run_until([&] { return service.test_result().done; }));
  EXPECT_FALSE(service.test_result().ok);
  EXPECT_EQ(service.test_result().http_status, 401u);
  EXPECT_EQ(service.test_result().error, "unauthorized");

  service.start_entity_list(home.base(), kToken, false, now_ms);
  ASSERT_TRUE(run_until([&] { return service.entity_list().done; }));
  const HaEntityList& list = service.entity_list();
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_EQ(list.total, 2u);
  ASSERT_EQ(list.pool.size(), 2u);
  // The server sends sensor.power first, but the list comes out with light.kitchen in front, so
  // the order of the answer is not kept.
  EXPECT_STREQ(list.pool.id_at(0), "light.kitchen");
  EXPECT_STREQ(list.pool.name_at(1), "Power");
  EXPECT_STREQ(list.pool.unit_at(1), "W");
}

TEST_F(HaServiceEndToEnd, StatesAndAServiceCall) {
  service.configure({true, home.base(), kToken, {{"light.kitchen", true}, {"sensor.gone", false}}},
                    now_ms);
  // The lambda uses what entity() returns without a null check, so both watched ids need a record
  // as soon as configure returns. It waits for one good answer and one 404, and the 404 marks only
  // its entity as missing: the link still counts as Ok.
  ASSERT_TRUE(run_until([&] {
    return service.entity("light.kitchen")->valid && service.entity("sensor.gone")->missing;
  }));
  EXPECT_EQ(service.link_state(), HaLinkState::Ok);
  EXPECT_EQ(service.entity("light.kitchen")->state, "off");
  EXPECT_EQ(service.entity("light.kitchen")->name, "Kitchen");

  ASSERT_TRUE(service.request_action("light.kitchen", HaAction::Toggle));
  // The entity stays pending while the call is under way. After that its state must already be
  // "on", the value the toggle handler sent back.
  ASSERT_TRUE(run_until([&] { return !service.is_pending("light.kitchen"); }));
  EXPECT_EQ(service.entity("light.kitchen")->state, "on");
  {
    // The inner block frees the mutex before the service is stepped again, since a handler for
    // light.kitchen would otherwise wait for it.
    std::lock_guard<std::mutex> lock(home.mutex);
    EXPECT_EQ(home.call_body, R"({"entity_id":"light.kitchen"})");
    EXPECT_EQ(home.call_content_type, "application/json");
    EXPECT_EQ(home.call_authorization, std::string("Bearer ") + kToken);
  }
  std::vector<HaStateChange> changes;
  service.take_changes(changes);
  // Just one change is reported: the first load of "off" is not a change from anything, and
  // neither is the entity that was not found.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].old_state, "off");
  EXPECT_EQ(changes[0].new_state, "on");

  // Configures the running service anew with a bad token, so the link has to leave Ok and take
  // over the 401 as its error.
  service.configure({true, home.base(), "wrong", {{"light.kitchen", true}}}, now_ms);
  ASSERT_TRUE(run_until([&] { return service.link_state() == HaLinkState::Unauthorized; }));
  EXPECT_EQ(service.error(), "unauthorized");
}

}  // namespace
}  // namespace vormelind
