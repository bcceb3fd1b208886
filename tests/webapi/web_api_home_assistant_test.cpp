/*
 * Checks the Home Assistant part of the web API: the view of watched entities, the connection
 * test, the entity list and the service calls. A real HaService works over a fake transport that
 * records what is sent and replies when told to. A request only starts a job; service.update()
 * passes it to the transport and, after the reply, takes the result in, so the tests have to drive
 * these steps themselves. The stored token must neither show up in the view nor reach another
 * server.
 */
#include <gtest/gtest.h>

#include <string>

#include "home_assistant/ha_service.h"
#include "tests/home_assistant/fake_ha_transport.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

using testing::states_list;

class HaApiTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    device.settings_.modules.home_assistant = true;
    device.settings_.home_assistant.url = "http://ha.local:8123";
    device.settings_.home_assistant.token = "stored-secret";
    service.set_transport(&transport);
    // The flag beside each entity comes back as "fast" in the view: true for the light, false for
    // the sensor.
    service.configure(testing::ha_config({{"light.desk", true}, {"sensor.power", false}},
                                         "stored-secret"),
                      0);
    device.ha_service = &service;
  }

  // The settings page's jobs alone on the line: no states to poll.
  void idle_link() { service.configure(HaConfig{}, 0); }

  // Lets the service send what the last request started and answers it.
  void answer(int status, const std::string& body) {
    service.update(device.clock_ms);
    ASSERT_TRUE(transport.running());
    transport.answer(status, body);
    service.update(device.clock_ms);
  }

  testing::FakeHaTransport transport;
  HaService service;
};

// The view is built from the settings even then, so the page can still show the address and
// whether a token is set. Everything that needs the service answers 501.
TEST_F(HaApiTest, WithoutTheServiceOnlyTheViewAnswers) {
  device.ha_service = nullptr;
  ApiResponse view = send("GET", "/api/ha");
  EXPECT_EQ(view.status, 200);
  EXPECT_EQ(view.body,
            R"({"available":false,"enabled":true,"url":"http://ha.local:8123","token_set":true,)"
            R"("status":"off","error":"","rules":0,"entities":[]})");
  for (const char* path : {"/api/ha/test", "/api/ha/entities"}) {
    EXPECT_EQ(send("GET", path).status, 501) << path;
  }
  EXPECT_EQ(send("POST", "/api/ha/call", R"({"entity_id":"light.desk"})").body,
            R"({"error":"not_supported"})");
}

TEST_F(HaApiTest, ViewListsWatchedEntitiesAndNeverTheToken) {
  HaEntity desk;
  desk.entity_id = "light.desk";
  desk.state = "on";
  desk.name = "Desk";
  desk.valid = true;
  service.inject_state(desk, 1000);
  // The state came at 1000 ms, so at 8500 ms it is 7500 ms old; the age is cut to 7 whole seconds.
  device.clock_ms = 8500;
  ApiResponse view = send("GET", "/api/ha");
  EXPECT_EQ(view.body.find("stored-secret"), std::string::npos);
  Json answer = testing::doc(view.body);
  EXPECT_EQ(answer["available"], true);
  // The sensor has had no state yet, so its entry stops after "pending", without a value or an
  // age.
  EXPECT_EQ(json_write(answer["entities"]),
            R"([{"entity_id":"light.desk","fast":true,"valid":true,"missing":false,)"
            R"("pending":false,"state":"on","name":"Desk","unit":"","device_class":"",)"
            R"("age_s":7},)"
            R"({"entity_id":"sensor.power","fast":false,"valid":false,"missing":false,)"
            R"("pending":false}])");
}

TEST_F(HaApiTest, TestUsesTheStoredTokenOnlyForTheStoredServer) {
  idle_link();
  // An empty "url" keeps the stored address; the body's token is used.
  ApiResponse started = send("POST", "/api/ha/test", R"({"url":"","token":"fresh"})");
  EXPECT_EQ(started.body, R"({"started":true,"done":false,"ok":false})");
  answer(200, R"({"version":"2026.12","location_name":"Home"})");
  EXPECT_EQ(transport.started.back().url, "http://ha.local:8123/api/config");
  EXPECT_EQ(transport.started.back().token, "fresh");
  EXPECT_EQ(send("GET", "/api/ha/test").body,
            R"({"started":true,"done":true,"ok":true,"http_status":200,"error":"",)"
            R"("version":"2026.12","location_name":"Home"})");

  // The same server written another way keeps the stored token.
  send("POST", "/api/ha/test", R"({"url":"HTTP://HA.local:8123/api/"})");
  answer(200, "{}");
  EXPECT_EQ(transport.started.back().token, "stored-secret");

  // Another server, port or scheme never receives it.
  const size_t sent = transport.started.size();
  // Each address differs from the stored one in one part: host, port or scheme. As the body brings
  // no token and the stored one doesn't apply, the test ends at once with "no_token" and HTTP
  // status 0.
  for (const char* url : {"http://evil.example:8123", "http://ha.local:8124",
                          "https://ha.local:8123"}) {
    const std::string body = std::string(R"({"url":")") + url + "\"}";
    EXPECT_EQ(send("POST", "/api/ha/test", body).body,
              R"({"started":true,"done":true,"ok":false,"http_status":0,"error":"no_token"})")
        << url;
  }
  // An update would send any job still waiting, so the unchanged count proves that nothing was
  // queued.
  service.update(device.clock_ms);
  EXPECT_EQ(transport.started.size(), sent);
}

TEST_F(HaApiTest, TestWithoutAnyTokenEndsAtOnce) {
  device.settings_.home_assistant.token.clear();
  // The body isn't JSON, yet it is not refused: the answer is the one for a request that brings no
  // token.
  EXPECT_EQ(send("POST", "/api/ha/test", "not json").body,
            R"({"started":true,"done":true,"ok":false,"http_status":0,"error":"no_token"})");
}

TEST_F(HaApiTest, EntityListStartsOnceAndShowsWhatItKept) {
  idle_link();
  // The first GET both starts the download and answers, with an empty list that isn't done yet.
  EXPECT_EQ(send("GET", "/api/ha/entities").body,
            R"({"done":false,"ok":false,"error":"","entities":[]})");
  service.update(device.clock_ms);
  ASSERT_TRUE(transport.running());
  send("GET", "/api/ha/entities");  // runs already: nothing new
  transport.answer(200, states_list(3500));
  service.update(device.clock_ms);
  // One request in total, although the list was asked for twice while it was being fetched.
  EXPECT_EQ(transport.started.size(), 1u);

  Json list = testing::doc(send("GET", "/api/ha/entities").body);
  // The total counts what the server sent, 3500, while the list itself ends at 3000; "truncated"
  // tells the page about the difference.
  EXPECT_EQ(list["total"], 3500);
  EXPECT_EQ(list["truncated"], true);
  ASSERT_EQ(list["entities"].size(), 3000u);
  EXPECT_EQ(json_write(list["entities"][0]),
            R"({"id":"sensor.s0","name":"S","domain":"sensor","unit":"W"})");

  // Within a minute a plain POST reuses the list; a body fetches again.
  send("POST", "/api/ha/entities");
  service.update(device.clock_ms);
  EXPECT_FALSE(transport.running());
  send("POST", "/api/ha/entities", "{}");
  service.update(device.clock_ms);
  EXPECT_TRUE(transport.running());
}

TEST_F(HaApiTest, CallChecksModuleBodyEntityActionAndDomain) {
  const struct {
    const char* body;
    int status;
    const char* answer;
  } cases[] = {
      {"[1]", 400, R"({"error":"invalid_json"})"},
      {R"({"action":"toggle"})", 400,
       R"({"error":"invalid","field":"entity_id","reason":"invalid"})"},
      {R"({"entity_id":7})", 400, R"({"error":"invalid","field":"entity_id","reason":"invalid"})"},
      {R"({"entity_id":"Light.Desk"})", 400,
       R"({"error":"invalid","field":"entity_id","reason":"invalid"})"},
      {R"({"entity_id":"light.desk","action":"flip"})", 400,
       R"({"error":"invalid","field":"action","reason":"range"})"},
      {R"({"entity_id":"light.desk","action":1})", 400,
       R"({"error":"invalid","field":"action","reason":"range"})"},
      {R"({"entity_id":"light.desk","action":"toggle\u0000x"})", 400,
       R"({"error":"invalid","field":"action","reason":"range"})"},
      {R"({"entity_id":"sensor.power","action":"toggle"})", 400,
       R"({"error":"invalid","field":"entity_id","reason":"domain"})"},
      {R"({"entity_id":"light.desk","action":"press"})", 400,
       R"({"error":"invalid","field":"entity_id","reason":"domain"})"},
      {R"({"entity_id":"scene.evening","action":"turn_off"})", 400,
       R"({"error":"invalid","field":"entity_id","reason":"domain"})"},
      {R"({"entity_id":"button.bell","action":"press"})", 200, R"({"ok":true,"queued":true})"},
      {R"({"entity_id":"light.desk","action":null})", 200, R"({"ok":true,"queued":true})"},
  };
  for (const auto& c : cases) {
    ApiResponse response = send("POST", "/api/ha/call", c.body);
    EXPECT_EQ(response.status, c.status) << c.body;
    EXPECT_EQ(response.body, c.answer) << c.body;
  }
  // The accepted call marks the light as pending at once, before any update has sent it.
  EXPECT_TRUE(service.is_pending("light.desk"));

  device.settings_.modules.home_assistant = false;
  // The broken body shows the order of the checks: a switched-off module answers 409 before the
  // JSON is parsed.
  ApiResponse off = send("POST", "/api/ha/call", "{broken");
  EXPECT_EQ(off.status, 409);
  EXPECT_EQ(off.body, R"({"error":"module_off","field":"modules.home_assistant"})");
}

}  // namespace
}  // namespace vormelind
