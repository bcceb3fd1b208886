/*
 * Steps HaService through time and checks its send cycle: which request goes out next, how long it
 * waits after each kind of answer, and what link_state(), error() and revision() report. One
 * request is in flight at a time; update() first handles an answer that has come in and can then
 * send the next request in the same call. Waiting work goes in the order connection test, entity
 * list, action, state refresh. Refreshes follow a due time for each entity, and a pause after
 * failures holds them back but not the actions.
 */
#include "home_assistant/ha_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_ha_transport.h"

namespace vormelind {
namespace {

using testing::FakeHaTransport;
using testing::ha_config;
using testing::state_body;

class HaServiceCycle : public ::testing::Test {
 protected:
  HaServiceCycle() { service.set_transport(&transport); }

  // One step; the path of a request it started, else "".
  std::string step(uint32_t now_ms) {
    // After a step that sent nothing, last_path() would still give the previous request, so the
    // number of started requests decides.
    const size_t before = transport.started.size();
    service.update(now_ms);
    return transport.started.size() > before ? transport.last_path() : "";
  }
  std::string answer_and_step(uint32_t now_ms, int status, const std::string& body = "",
                              const std::string& error = "") {
    transport.answer(status, body, error);
    return step(now_ms);
  }

  // Declared before service, so it is destroyed after it; the service was given its address.
  FakeHaTransport transport;
  HaService service;
};

TEST_F(HaServiceCycle, TestThenListThenActionThenStateRefresh) {
  service.configure(ha_config({{"light.a", true}}), 0);
  service.start_test("http://other.local", "t2");
  service.start_entity_list("http://other.local", "t2", false, 0);
  // All four kinds of work are waiting now, as light.a is due from 0. The action uses the
  // configured address and token, the two jobs their own.
  ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
  EXPECT_EQ(step(0), "/api/config");
  EXPECT_EQ(transport.started.back().url, "http://other.local/api/config");
  EXPECT_EQ(transport.started.back().token, "t2");
  EXPECT_EQ(transport.started.back().max_bytes, 16384u);
  EXPECT_EQ(answer_and_step(10, 200, R"({"version":"2026.1"})"), "/api/states");
  // The list may be far larger than the other answers, so it has the highest cap and goes to a
  // sink; the state request at the end has none.
  EXPECT_EQ(transport.started.back().max_bytes, 16777216u);
  EXPECT_NE(transport.started.back().sink, nullptr);
  EXPECT_EQ(answer_and_step(20, 200, "[]"), "/api/services/light/toggle");
  const HaHttpRequest& call = transport.started.back();
  EXPECT_EQ(call.method, "POST");
  EXPECT_EQ(call.url, "http://ha.local:8123/api/services/light/toggle");
  EXPECT_EQ(call.token, "secret");
  EXPECT_EQ(call.body, R"({"entity_id":"light.a"})");
  EXPECT_EQ(call.max_bytes, 65536u);
  EXPECT_EQ(answer_and_step(30, 200, "[]"), "");  // light.a is due 1000 ms after the call
  EXPECT_EQ(step(1030), "/api/states/light.a");
  EXPECT_EQ(transport.started.back().method, "GET");
  EXPECT_EQ(transport.started.back().sink, nullptr);
}

TEST_F(HaServiceCycle, BackOffLadderAfterFailuresWithoutAnswer) {
  service.configure(ha_config({{"light.a", true}}), 0);
  ASSERT_EQ(step(0), "/api/states/light.a");
  uint32_t now = 0;
  // The failures come at 0, 5000, 15000, 45000 and 105000. The last wait repeats, so the success
  // after the loop comes at 165000.
  const uint32_t waits_ms[] = {5000, 10000, 30000, 60000, 60000};
  for (uint32_t wait : waits_ms) {
    // Answers the request sent before the loop or by the last step of the previous pass.
    EXPECT_EQ(answer_and_step(now, 0, "", "timeout"), "");
    EXPECT_EQ(service.link_state(), HaLinkState::Unreachable);
    EXPECT_EQ(service.error(), "unreachable:timeout");
    EXPECT_EQ(step(now + wait - 1), "") << wait;
    EXPECT_EQ(step(now + wait), "/api/states/light.a") << wait;
    now += wait;
  }
  const uint32_t revision = service.revision();
  EXPECT_EQ(answer_and_step(now, 200, state_body("light.a", "on")), "");
  EXPECT_EQ(service.link_state(), HaLinkState::Ok);
  EXPECT_EQ(service.error(), "");
  EXPECT_GT(service.revision(), revision);
  EXPECT_EQ(step(now + 5000), "/api/states/light.a");  // no pause after a success
  EXPECT_EQ(answer_and_step(now + 5000, 0, "", "timeout"), "");
  EXPECT_EQ(step(now + 9999), "");  // the ladder starts over
  EXPECT_EQ(step(now + 10000), "/api/states/light.a");
}

TEST_F(HaServiceCycle, UnauthorizedPausesRefreshesButNotActions) {
  service.configure(ha_config({{"light.a", true}}), 0);
  step(0);
  EXPECT_EQ(answer_and_step(0, 401), "");
  EXPECT_EQ(service.link_state(), HaLinkState::Unauthorized);
  EXPECT_EQ(service.error(), "unauthorized");
  ASSERT_TRUE(service.request_action("light.a", HaAction::TurnOn));
  EXPECT_EQ(step(1000), "/api/services/light/turn_on");
  // A 403 counts like a 401, and the pause of 300000 ms runs anew from this answer: the refresh
  // comes at 302000, not at 300000.
  EXPECT_EQ(answer_and_step(2000, 403), "");
  EXPECT_TRUE(service.recently_changed("light.a", 2000));
  EXPECT_EQ(step(2000 + 299999), "");
  EXPECT_EQ(step(2000 + 300000), "/api/states/light.a");
  // failures were left alone: the first timeout after that waits 5 s.
  EXPECT_EQ(answer_and_step(302000, 0, "", "connect"), "");
  EXPECT_EQ(step(306999), "");
  EXPECT_EQ(step(307000), "/api/states/light.a");
}

TEST_F(HaServiceCycle, ErrorWordsOfFailedAnswers) {
  struct Case {
    int status;
    std::string body;
    std::string transport_word;
    HaLinkState link;
    std::string error;
  };
  // Without an HTTP answer the link is Unreachable, and a transport word that is not known becomes
  // other. An answer that can't be used gives Error; a state of light.b is one, since light.a was
  // asked for.
  const Case cases[] = {
      {500, "", "", HaLinkState::Error, "http_500"},
      {0, "", "weird", HaLinkState::Unreachable, "unreachable:other"},
      {0, "", "", HaLinkState::Unreachable, "unreachable"},
      {0, "", "too_large", HaLinkState::Unreachable, "unreachable:too_large"},
      {200, state_body("light.b", "on"), "", HaLinkState::Error, "invalid_answer"},
      {200, "{not json", "", HaLinkState::Error, "invalid_answer"},
  };
  for (const Case& c : cases) {
    FakeHaTransport fresh;
    HaService s;
    s.set_transport(&fresh);
    s.configure(ha_config({{"light.a", true}}), 0);
    s.update(0);
    fresh.answer(c.status, c.body, c.transport_word);
    s.update(100);
    EXPECT_EQ(s.link_state(), c.link) << c.status << c.body;
    EXPECT_EQ(s.error(), c.error) << c.status << c.body;
  }
}

TEST_F(HaServiceCycle, InvalidStateAnswerAsksForThatEntityAgainAfter30s) {
  service.configure(ha_config({{"light.a", true}}), 0);
  step(0);
  const uint32_t revision = service.revision();
  // The wait runs from the answer, 100 + 30000, and replaces the 5 s that a fast entity has after
  // a good answer.
  EXPECT_EQ(answer_and_step(100, 200, state_body("light.b", "on")), "");
  EXPECT_EQ(service.revision(), revision + 1);
  EXPECT_EQ(step(30099), "");  // no back-off, but the entity waits
  EXPECT_EQ(step(30100), "/api/states/light.a");
}

// An answer over the cap will be over it again: the word says so, but that
// entity only waits 30 s; no pause holds back the others, and no failure
// counts toward a longer one.
TEST_F(HaServiceCycle, TooLargeAnswerLetsTheOtherEntitiesBeAsked) {
  service.configure(ha_config({{"sensor.big", false}, {"light.a", false}}), 0);
  ASSERT_EQ(step(0), "/api/states/sensor.big");
  const uint32_t revision = service.revision();
  // light.a goes out in the same step that handles the failure, which a pause would prevent.
  // sensor.big is put off to 30100.
  EXPECT_EQ(answer_and_step(100, 0, "", "too_large"), "/api/states/light.a");
  EXPECT_EQ(service.link_state(), HaLinkState::Unreachable);
  EXPECT_EQ(service.error(), "unreachable:too_large");
  EXPECT_EQ(service.revision(), revision + 1);
  // One good answer clears the link's error, although sensor.big has still not been read. light.a
  // is due next at 30200.
  EXPECT_EQ(answer_and_step(200, 200, state_body("light.a", "on")), "");
  EXPECT_EQ(service.link_state(), HaLinkState::Ok);
  EXPECT_EQ(service.error(), "");
  EXPECT_EQ(step(30099), "");
  EXPECT_EQ(step(30100), "/api/states/sensor.big");
  // Alone, it keeps the word, and light.a is still asked when due.
  EXPECT_EQ(answer_and_step(30200, 0, "", "too_large"), "/api/states/light.a");
  EXPECT_EQ(service.error(), "unreachable:too_large");
  // A failure after it is the first of a row: a 5-s pause.
  EXPECT_EQ(answer_and_step(30300, 0, "", "timeout"), "");
  EXPECT_EQ(service.error(), "unreachable:timeout");
  EXPECT_EQ(step(35299), "");
  // The timeout left light.a due at 30200, while sensor.big waits until 60200, so light.a is asked
  // first.
  EXPECT_EQ(step(35300), "/api/states/light.a");
}

// Records go with the old connection; when each entity is read next does not.
TEST_F(HaServiceCycle, AChangedConnectionKeepsTheDueTimes) {
  service.configure(ha_config({{"light.a", false}}), 0);
  ASSERT_EQ(step(0), "/api/states/light.a");
  EXPECT_EQ(answer_and_step(100, 200, state_body("light.a", "on")), "");  // due at 30100
  // The other token empties the record, but the entity stays tracked and keeps its time.
  service.configure(ha_config({{"light.a", false}}, "other"), 1000);
  EXPECT_FALSE(service.entity("light.a")->valid);
  EXPECT_EQ(step(1000), "");
  EXPECT_EQ(step(30099), "");
  EXPECT_EQ(step(30100), "/api/states/light.a");
}

// A pause that has ended stays ended when the clock has run on 2^31 ms,
// though no good answer came since (every entity too large), and an entity
// kept while the module was off is read at once when it is on again.
TEST_F(HaServiceCycle, EndedWaitsStayEndedHalfAClockTurnLater) {
  service.configure(ha_config({{"sensor.big", false}}), 0);
  ASSERT_EQ(step(0), "/api/states/sensor.big");
  EXPECT_EQ(answer_and_step(100, 0, "", "timeout"), "");  // a 5-s pause
  ASSERT_EQ(step(5100), "/api/states/sensor.big");
  // Once more than 2^31 ms have passed, a past time compared by signed 32-bit difference looks
  // like a future one. The pause that ended at 5100 would then hold refreshes back again unless it
  // is forgotten in time.
  constexpr uint32_t kHalfTurnMs = uint32_t{1} << 31;
  uint32_t now = 5200;
  uint32_t last_asked = 0;
  // Steps answer and ask in turn, because the entity waits 30 s after each answer: answered at
  // 5200, asked at 65200, answered at 125200.
  for (; now < 5200 + kHalfTurnMs + 120000; now += 60000) {
    if (transport.running()) transport.answer(0, "", "too_large");
    if (!step(now).empty()) last_asked = now;
  }
  EXPECT_GE(last_asked, 5200 + kHalfTurnMs + 60000);
  EXPECT_EQ(service.error(), "unreachable:too_large");

  // Off for half a clock turn, and on again.
  HaConfig off = ha_config({{"sensor.big", false}});
  off.enabled = false;
  service.configure(off, now);
  // The sum passes 2^32 and wraps to a small number, as a 32-bit millisecond clock does; unsigned
  // arithmetic defines this.
  const uint32_t on_ms = now + kHalfTurnMs + 40000;
  service.configure(ha_config({{"sensor.big", false}}), on_ms);
  // Ends the request sent before the module was switched off. Its too_large must not give the
  // entity a new 30-s wait.
  if (transport.running()) transport.answer(0, "", "too_large");
  EXPECT_EQ(step(on_ms), "/api/states/sensor.big");
}

// Large entities listed before a small fast one, every answer 100 ms after
// its request, for five minutes: the small one is asked every 5 s, a
// moment later when large ones fall due just before it, and each large one
// every 30 s.
TEST(HaServiceLargeEntities, TheSmallFastOneIsAskedEvery5s) {
  constexpr uint32_t kAnswerMs = 100;
  for (int large : {1, 3, 6}) {
    SCOPED_TRACE(std::to_string(large) + " large");
    FakeHaTransport transport;
    HaService service;
    service.set_transport(&transport);
    std::vector<HaWatchItem> watch;
    for (int i = 0; i < large; ++i) watch.push_back({"sensor.big" + std::to_string(i), false});
    watch.push_back({"sensor.small", true});
    service.configure(ha_config(watch), 0);
    std::vector<uint32_t> small_asked;
    std::vector<std::vector<uint32_t>> large_asked(large);
    for (uint32_t now = 0; now <= 300000; now += kAnswerMs) {
      // A request sent in one pass is answered in the next, which makes the 100 ms.
      if (transport.running()) {
        const std::string path = transport.last_path();
        if (path == "/api/states/sensor.small") {
          transport.answer(200, state_body("sensor.small", std::to_string(now)));
        } else {
          transport.answer(0, "", "too_large");
        }
      }
      const size_t before = transport.started.size();
      service.update(now);
      if (transport.started.size() == before) continue;
      const std::string id = transport.last_path().substr(std::string("/api/states/").size());
      if (id == "sensor.small") {
        small_asked.push_back(now);
      } else {
        large_asked.at(std::stoi(id.substr(std::string("sensor.big").size()))).push_back(now);
      }
    }
    // With fewer than two requests the loop over the gaps would check nothing, and front() needs
    // at least one.
    ASSERT_GE(small_asked.size(), 2u);
    // All are due at 0 and list order breaks the tie, so each large one takes 100 ms first: with
    // three, the small one is asked by 300.
    EXPECT_LE(small_asked.front(), static_cast<uint32_t>(large) * kAnswerMs);
    for (size_t i = 1; i < small_asked.size(); ++i) {
      // The slack is one answer time for the small entity and one for each large one that gets in
      // before it: 5400 ms in all with three.
      EXPECT_LE(small_asked[i] - small_asked[i - 1], 5000 + (large + 1) * kAnswerMs)
          << "asked at " << small_asked[i];
    }
    for (const std::vector<uint32_t>& asked : large_asked) {
      ASSERT_GE(asked.size(), 2u);
      for (size_t i = 1; i < asked.size(); ++i) {
        // The 30 s run from the answer, so the gap between two requests can't be shorter.
        EXPECT_GE(asked[i] - asked[i - 1], 30000u);
        EXPECT_LE(asked[i] - asked[i - 1], 30000 + (large + 1) * kAnswerMs);
      }
    }
  }
}

TEST_F(HaServiceCycle, AnyOtherFailureAsksForThatEntityFirstAgain) {
  service.configure(ha_config({{"sensor.big", false}, {"light.a", false}}), 0);
  step(0);
  answer_and_step(100, 0, "", "timeout");
  // The timeout at 100 pauses for 5 s but leaves the due time alone. sensor.big still ties with
  // light.a at 0 and wins by list order.
  EXPECT_EQ(step(5100), "/api/states/sensor.big");
}

TEST_F(HaServiceCycle, OfflineTransportWhileARefreshIsDue) {
  service.configure(ha_config({{"light.a", true}}), 0);
  transport.online = false;
  const uint32_t revision = service.revision();
  EXPECT_EQ(step(0), "");
  EXPECT_EQ(service.link_state(), HaLinkState::Unreachable);
  EXPECT_EQ(service.error(), "no_network");
  EXPECT_EQ(service.revision(), revision + 1);
  step(4999);
  EXPECT_EQ(service.revision(), revision + 1);
  step(5000);  // tried again, still offline: no second revision step
  EXPECT_EQ(service.revision(), revision + 1);
  transport.online = true;
  // The second offline try, at 5000, again waits 5 s and not the 10 s of the ladder.
  EXPECT_EQ(step(9999), "");
  EXPECT_EQ(step(10000), "/api/states/light.a");
}

TEST_F(HaServiceCycle, ConfigureEndsABackOffOrStartsOverWithNewSettings) {
  service.configure(ha_config({{"light.a", true}}), 0);
  step(0);
  answer_and_step(0, 500);
  EXPECT_EQ(step(100), "");
  // The 500 paused refreshes until 5000. Configuring ends that pause, but with equal settings the
  // reported error stays until an answer changes it.
  service.configure(ha_config({{"light.a", true}}), 100);  // same settings
  EXPECT_EQ(service.link_state(), HaLinkState::Error);
  EXPECT_EQ(step(100), "/api/states/light.a");
  answer_and_step(200, 500);
  ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
  // A changed token drops the pause, the error word and the queued action. light.a is asked at
  // once because the failures never moved its due time.
  service.configure(ha_config({{"light.a", true}}, "new-token"), 300);
  EXPECT_EQ(service.link_state(), HaLinkState::Connecting);
  EXPECT_EQ(service.error(), "");
  EXPECT_FALSE(service.is_pending("light.a"));
  EXPECT_EQ(step(300), "/api/states/light.a");  // the action queue was emptied
  EXPECT_EQ(transport.started.back().token, "new-token");
}

TEST_F(HaServiceCycle, AnswerToARequestMadeWithTheOldTokenChangesNothing) {
  service.configure(ha_config({{"light.a", true}}, "old"), 0);
  step(0);
  service.configure(ha_config({{"light.a", true}}, "new"), 10);
  // The 200 belongs to the old token and is dropped, so light.a is still due and is asked again in
  // the same step. The 401 answers the new token and counts.
  EXPECT_EQ(answer_and_step(20, 200, state_body("light.a", "on")), "/api/states/light.a");
  EXPECT_EQ(service.link_state(), HaLinkState::Connecting);
  EXPECT_FALSE(service.entity("light.a")->valid);
  EXPECT_EQ(answer_and_step(30, 401), "");
  EXPECT_EQ(service.link_state(), HaLinkState::Unauthorized);
}

TEST_F(HaServiceCycle, ReportedLinkStateAndWhatIsSent) {
  EXPECT_EQ(service.link_state(), HaLinkState::Off);
  HaConfig off = ha_config({{"light.a", true}});
  off.enabled = false;
  service.configure(off, 0);
  EXPECT_EQ(service.link_state(), HaLinkState::Off);
  // While disabled, an action is refused at the call, so none is left waiting for the module to be
  // switched on.
  EXPECT_FALSE(service.request_action("light.a", HaAction::Toggle));
  EXPECT_EQ(step(0), "");
  service.configure(ha_config({{"light.a", true}}, ""), 0);
  EXPECT_EQ(service.link_state(), HaLinkState::NotConfigured);
  EXPECT_EQ(step(0), "");
  HaConfig bad_url = ha_config({{"light.a", true}});
  bad_url.url = "ftp://ha.local";
  service.configure(bad_url, 0);
  EXPECT_EQ(service.link_state(), HaLinkState::NotConfigured);
  EXPECT_EQ(step(0), "");
  service.start_test("http://ha.local", "t");  // jobs run while not configured
  EXPECT_EQ(step(0), "/api/config");
}

TEST_F(HaServiceCycle, EarliestDueEntityFirstAndListOrderOnTies) {
  // sensor.b is listed first, so sorting by id would fail here. The answers at 0 and 10 make the
  // two due at 30000 and 30010.
  service.configure(ha_config({{"sensor.b", false}, {"sensor.a", false}}), 0);
  EXPECT_EQ(step(0), "/api/states/sensor.b");
  EXPECT_EQ(answer_and_step(0, 200, state_body("sensor.b", "1")), "/api/states/sensor.a");
  answer_and_step(10, 200, state_body("sensor.a", "1"));
  EXPECT_EQ(step(29999), "");
  EXPECT_EQ(step(30000), "/api/states/sensor.b");
}

TEST_F(HaServiceCycle, RefusedStartsAreTriedAgain) {
  service.configure(ha_config({{"light.a", true}}), 0);
  service.start_test("http://ha.local", "t");
  ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
  // A refused start differs from no network: the job and the action stay queued through both steps
  // and then go in their usual order, where no network would have ended them.
  transport.refuse_starts = true;
  step(0);
  step(1);
  transport.refuse_starts = false;
  EXPECT_EQ(step(2), "/api/config");
  EXPECT_EQ(answer_and_step(3, 200, R"({"version":"1"})"), "/api/services/light/toggle");
}

TEST(HaServiceWithoutTransport, SendsNothingAndEndsTheJobs) {
  HaService service;
  service.configure(ha_config({{"light.a", true}}), 0);
  service.start_test("http://ha.local", "t");
  service.start_entity_list("http://ha.local", "t", false, 0);
  // Without a transport the service acts as if offline: both jobs end with an error, and the due
  // light.a must not make it use a null transport.
  service.update(0);
  service.update(1);
  EXPECT_TRUE(service.test_result().done);
  EXPECT_EQ(service.test_result().error, "no_network");
  EXPECT_TRUE(service.entity_list().done);
  EXPECT_EQ(service.entity_list().error, "no_network");
}

}  // namespace
}  // namespace vormelind
