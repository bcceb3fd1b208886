/*
 * Checks the two one-off jobs of HaService, fetching the full entity list and testing a
 * connection, which carry their own address and token. The start call checks its arguments and
 * queues the job, update() sends it, the fake transport answers, and the next update() fills
 * entity_list() or test_result(). A job can therefore fail at the start call, when it should be
 * sent, or with its answer, and link_state() must stay as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/big_alloc.h"
#include "fake_ha_transport.h"
#include "home_assistant/ha_service.h"

namespace vormelind {
namespace {

using testing::FakeHaTransport;
using testing::ha_config;
using testing::states_list;

class HaServiceJobs : public ::testing::Test {
 protected:
  HaServiceJobs() { service.set_transport(&transport); }

  // Starts a list at now_ms; true when that sent a request, which is then
  // answered and handled.
  bool list(uint32_t now_ms, bool force, const std::string& url = "http://ha.local",
            int status = 200, const std::string& body = "[]") {
    // False means that no request went out, as when a recent list is reused. All steps share
    // now_ms, which thus becomes the fetch time.
    service.start_entity_list(url, "token", force, now_ms);
    service.update(now_ms);
    if (!transport.running()) return false;
    transport.answer(status, body);
    service.update(now_ms);
    return true;
  }

  FakeHaTransport transport;
  HaService service;
};

TEST_F(HaServiceJobs, ListKeeps3000OfAllEntitiesAndCountsThem) {
  // The pool stops at 3000 entries, but the answer is still read to its end: total and bytes_read
  // cover all 3500.
  ASSERT_TRUE(list(100, false, "http://ha.local", 200, states_list(3500)));
  const HaEntityList& got = service.entity_list();
  EXPECT_TRUE(got.started);
  EXPECT_TRUE(got.done);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.pool.size(), 3000u);
  EXPECT_EQ(got.total, 3500u);
  EXPECT_EQ(got.bytes_read, states_list(3500).size());
  EXPECT_EQ(got.source_url, "http://ha.local");
  EXPECT_EQ(got.fetched_ms, 100u);
  EXPECT_STREQ(got.pool.id_at(0), "sensor.s0");
  EXPECT_STREQ(got.pool.id_at(1), "sensor.s1");
  EXPECT_STREQ(got.pool.id_at(2), "sensor.s10");
  EXPECT_STREQ(got.pool.unit_at(0), "W");
  EXPECT_EQ(transport.started.back().url, "http://ha.local/api/states");
  EXPECT_EQ(transport.started.back().token, "token");
}

TEST_F(HaServiceJobs, ListIsReusedFor60SecondsForTheSameAddress) {
  ASSERT_TRUE(list(1000, false));
  // A list is reused for less than 60000 ms after its fetch, and reuse does not extend that. The
  // forced fetch at 60999 restarts the time, so 120998 still reuses it and 120999 does not.
  EXPECT_FALSE(list(1000 + 59999, false));
  EXPECT_TRUE(service.entity_list().ok);
  EXPECT_TRUE(list(1000 + 59999, true));
  EXPECT_FALSE(list(60999 + 59999, false));
  EXPECT_TRUE(list(60999 + 60000, false));
  EXPECT_TRUE(list(120999 + 1, false, "http://other.local"));
}

TEST_F(HaServiceJobs, StartWhileWaitingOrInFlightChangesNothing) {
  service.start_entity_list("http://ha.local", "token", false, 0);
  // Neither another address nor force replaces a job that is waiting or in flight, and the ignored
  // start is not queued for later.
  service.start_entity_list("http://other.local", "token", true, 0);
  service.update(0);
  EXPECT_EQ(transport.started.back().url, "http://ha.local/api/states");
  service.start_entity_list("http://other.local", "token", true, 0);
  EXPECT_TRUE(service.entity_list().started);
  EXPECT_FALSE(service.entity_list().done);
  transport.answer(200, "[]");
  service.update(1);
  service.update(2);
  EXPECT_EQ(transport.started.size(), 1u);
}

TEST_F(HaServiceJobs, ListErrorWords) {
  struct Case {
    int status;
    std::string body;
    std::string transport_word;
    std::string error;
  };
  // A 200 still fails unless its body is a complete JSON array. 16777217 bytes is one over the
  // list's cap. For a list, too_large stands alone, without the unreachable: prefix that dns gets.
  const Case cases[] = {
      {200, "{}", "", "invalid_answer"}, {200, "[{", "", "invalid_answer"},
      {0, "", "too_large", "too_large"}, {200, std::string(16777217, ' '), "", "too_large"},
      {401, "", "", "unauthorized"},     {404, "", "", "not_found"},
      {502, "", "", "http_502"},         {0, "", "dns", "unreachable:dns"},
  };
  for (const Case& c : cases) {
    FakeHaTransport fresh;
    HaService s;
    s.set_transport(&fresh);
    s.start_entity_list("http://ha.local", "token", false, 0);
    s.update(0);
    fresh.answer(c.status, c.body, c.transport_word);
    s.update(1);
    EXPECT_TRUE(s.entity_list().done);
    EXPECT_FALSE(s.entity_list().ok);
    EXPECT_EQ(s.entity_list().error, c.error) << c.status << " " << c.transport_word;
    EXPECT_EQ(s.entity_list().pool.size(), 0u);
    EXPECT_EQ(s.link_state(), HaLinkState::Off);
  }
}

TEST_F(HaServiceJobs, BadAddressOrTokenEndsAJobAtOnce) {
  struct Case {
    const char* url;
    const char* token;
    const char* error;
  };
  const Case cases[] = {{"ftp://ha.local", "", "invalid_url"},
                        {"not an address", "token", "invalid_url"},
                        {"http://ha.local", "", "no_token"}};
  for (const Case& c : cases) {
    // The error is set inside the start call, before any update(), and a job that ended this way
    // does not block the next start.
    service.start_entity_list(c.url, c.token, false, 0);
    EXPECT_TRUE(service.entity_list().done);
    EXPECT_EQ(service.entity_list().error, c.error);
    service.start_test(c.url, c.token);
    EXPECT_TRUE(service.test_result().started);
    EXPECT_TRUE(service.test_result().done);
    EXPECT_EQ(service.test_result().error, c.error);
  }
  service.update(0);
  EXPECT_TRUE(transport.started.empty());
}

TEST_F(HaServiceJobs, ListStopsWhenMemoryRunsLow) {
  set_free_heap(20479);
  service.start_entity_list("http://ha.local", "token", false, 0);
  EXPECT_EQ(service.entity_list().error, "low_memory");
  EXPECT_TRUE(service.entity_list().done);
  set_free_heap(30000);
  service.start_entity_list("http://ha.local", "token", false, 0);
  service.update(0);
  // The heap was large enough at the start, so it has to be checked again while the answer comes
  // in.
  set_free_heap(20000);  // while the answer is read
  transport.answer(200, states_list(10));
  service.update(1);
  // This setting outlives the fixture, so it is put back before the checks; later tests would
  // otherwise run short of memory.
  set_free_heap(SIZE_MAX);
  EXPECT_EQ(service.entity_list().error, "low_memory");
}

TEST_F(HaServiceJobs, OfflineTransportEndsBothJobsWithNoNetwork) {
  transport.online = false;
  service.start_test("http://ha.local", "token");
  service.start_entity_list("http://ha.local", "token", false, 0);
  // Two steps give both jobs a turn to end. Without network they finish with an error and do not
  // wait for it to return.
  service.update(0);
  service.update(1);
  EXPECT_EQ(service.test_result().error, "no_network");
  EXPECT_EQ(service.entity_list().error, "no_network");
  EXPECT_TRUE(transport.started.empty());
}

TEST_F(HaServiceJobs, ATestStartedWhileOneRunsFollowsWithItsOwnToken) {
  service.start_test("http://old.local", "old");
  service.update(0);
  // Unlike a list, a test can be started while another is in flight. It waits with its own address
  // and token, and the update() that handles the old answer sends it.
  service.start_test("http://new.local", "new");
  transport.answer(401);
  service.update(1);
  EXPECT_EQ(service.test_result().error, "unauthorized");  // the old answer fills the fresh result
  EXPECT_EQ(transport.started.back().url, "http://new.local/api/config");
  EXPECT_EQ(transport.started.back().token, "new");
  transport.answer(200, R"({"version":"1"})");
  service.update(2);
  EXPECT_TRUE(service.test_result().ok);
  EXPECT_EQ(service.test_result().error, "");
}

TEST_F(HaServiceJobs, ConnectionTest) {
  service.configure(ha_config({}), 0);
  const HaLinkState link = service.link_state();
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string error;
  };
  // A 200 without a version is not a valid answer, while extra keys such as components do no harm.
  // Status 0 means no HTTP answer, so the transport word is used.
  const Case cases[] = {
      {200, R"({"version":"2026.12.1","location_name":"Home","components":["a"]})", true, ""},
      {401, "", false, "unauthorized"},
      {200, R"({"location_name":"Home"})", false, "invalid_answer"},
      {0, "", false, "unreachable:timeout"},
  };
  for (const Case& c : cases) {
    // The scheme is put in lower case and the trailing /api/ is cut, or the request path would
    // contain /api twice.
    service.start_test("HTTP://ha.local:8123/api/", "t");
    service.update(0);
    EXPECT_EQ(transport.started.back().url, "http://ha.local:8123/api/config");
    transport.answer(c.status, c.body, c.status == 0 ? "timeout" : "");
    service.update(1);
    const HaTestResult& got = service.test_result();
    EXPECT_TRUE(got.done);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.http_status, static_cast<uint32_t>(c.status));
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(service.link_state(), link);  // the test never touches the link
  }
  service.start_test("http://ha.local", "t");
  service.update(0);
  transport.answer(200, R"({"version":"2026.12.1","location_name":"Home"})");
  service.update(1);
  EXPECT_EQ(service.test_result().version, "2026.12.1");
  EXPECT_EQ(service.test_result().location_name, "Home");
}

}  // namespace
}  // namespace vormelind
