/*
 * Drives HaService with a fake transport and a hand-fed clock to check what it keeps for each
 * entity: the merged watch list, the records, the change log, the revision counter and the action
 * marks. A test configures the service, lets update() send a request, has the transport answer,
 * and calls update() again to handle that answer. The last test uses no transport: states come in
 * through inject_state() and actions are applied locally.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_ha_transport.h"
#include "home_assistant/ha_service.h"

namespace vormelind {
namespace {

using testing::FakeHaTransport;
using testing::ha_config;
using testing::state_body;

class HaServiceEntities : public ::testing::Test {
 protected:
  HaServiceEntities() { service.set_transport(&transport); }

  // Sends the next state request at now_ms and answers it.
  void refresh(uint32_t now_ms, int status, const std::string& body = "") {
    // Both updates use the same now_ms, so the record is stamped with the time of sending. A
    // failing ASSERT leaves this helper only, not the calling test.
    service.update(now_ms);
    ASSERT_TRUE(transport.running());
    transport.answer(status, body);
    service.update(now_ms);
  }
  std::vector<HaStateChange> changes() {
    std::vector<HaStateChange> out;
    service.take_changes(out);
    return out;
  }

  FakeHaTransport transport;
  HaService service;
};

TEST_F(HaServiceEntities, WatchMergeKeeps24AndFastWins) {
  // The id with a capital is dropped. Duplicates merge into the first position, and fast wins
  // whichever copy carries it: light.x gets it from its second copy, light.y from its first.
  std::vector<HaWatchItem> watch = {{"Bad.id", true},
                                    {"light.x", false},
                                    {"light.x", true},
                                    {"light.y", true},
                                    {"light.y", false}};
  for (int i = 0; i < 30; ++i) watch.push_back({"sensor.s" + std::to_string(i), false});
  service.configure(ha_config(watch), 0);
  // Two lights plus sensor.s0 to sensor.s21 make 24, so index 23 is sensor.s21 and sensor.s22 gets
  // no record.
  ASSERT_EQ(service.watch().size(), 24u);
  EXPECT_EQ(service.watch()[0].entity_id, "light.x");
  EXPECT_TRUE(service.watch()[0].fast);
  EXPECT_TRUE(service.watch()[1].fast);
  EXPECT_EQ(service.watch()[23].entity_id, "sensor.s21");
  EXPECT_EQ(service.entity("sensor.s22"), nullptr);
  EXPECT_EQ(service.entity(nullptr), nullptr);
  EXPECT_EQ(service.entity("light.x")->entity_id, "light.x");
}

TEST_F(HaServiceEntities, RecordsAreKeptAcrossConfigureAndDroppedWhenUnwatched) {
  service.configure(ha_config({{"light.a", true}, {"light.b", true}}), 0);
  refresh(0, 200, state_body("light.a", "on", "A"));
  // Order and fast flag both differ here, but records are matched by id.
  service.configure(ha_config({{"light.b", false}, {"light.a", false}}), 10);
  EXPECT_EQ(service.entity("light.a")->state, "on");  // moved with the merge, kept
  service.configure(ha_config({{"light.b", false}}), 20);
  EXPECT_EQ(service.entity("light.a"), nullptr);
  // The answer for an entity no longer tracked only touches the link.
  service.configure(ha_config({{"light.a", true}}), 30);
  service.update(30);
  service.configure(ha_config({{"light.b", true}}), 40);
  transport.answer(200, state_body("light.a", "off"));
  service.update(50);
  EXPECT_EQ(service.entity("light.a"), nullptr);
  EXPECT_TRUE(changes().empty());
}

TEST_F(HaServiceEntities, ChangesAndRevisions) {
  service.configure(ha_config({{"light.a", true}}), 0);
  uint32_t revision = service.revision();
  refresh(0, 200, state_body("light.a", "off", "Lamp"));
  EXPECT_GT(service.revision(), revision);
  EXPECT_TRUE(changes().empty());  // the first reading is no change
  // Held for the whole test: later answers, even a 404, rewrite this record in place and must not
  // move it.
  const HaEntity* lamp = service.entity("light.a");
  EXPECT_TRUE(lamp->valid);
  EXPECT_EQ(lamp->updated_ms, 0u);

  revision = service.revision();
  refresh(5000, 200, state_body("light.a", "off", "Lamp"));
  EXPECT_EQ(service.revision(), revision);  // nothing visible changed

  refresh(10000, 200, state_body("light.a", "on", "Lamp"));
  std::vector<HaStateChange> got = changes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].entity_id, "light.a");
  EXPECT_EQ(got[0].old_state, "off");
  EXPECT_EQ(got[0].new_state, "on");
  EXPECT_EQ(service.entity("light.a"), lamp);  // updated in place
  EXPECT_EQ(lamp->updated_ms, 10000u);

  revision = service.revision();
  // A new name is visible, so the revision rises, but the change log is about states alone.
  refresh(15000, 200, state_body("light.a", "on", "Desk lamp"));
  EXPECT_EQ(service.revision(), revision + 1);
  EXPECT_TRUE(changes().empty());

  revision = service.revision();
  // The first 404 marks the record missing and raises the revision; the second changes nothing
  // visible, so just updated_ms moves on.
  refresh(20000, 404);
  refresh(50000, 404);
  EXPECT_EQ(service.revision(), revision + 1);
  EXPECT_TRUE(lamp->missing);
  EXPECT_FALSE(lamp->valid);
  EXPECT_EQ(lamp->entity_id, "light.a");
  EXPECT_EQ(lamp->updated_ms, 50000u);
  refresh(80000, 200, state_body("light.a", "off", "Desk lamp"));
  EXPECT_EQ(service.revision(), revision + 2);
  EXPECT_TRUE(changes().empty());  // after a 404 the next state is no change
  EXPECT_FALSE(lamp->missing);
}

TEST_F(HaServiceEntities, RefusedActions) {
  service.configure(ha_config({{"light.a", true}}), 0);
  // Refusal comes at the call itself: a sensor takes no action, Press does not fit a light, and
  // the capital makes light.A an invalid id.
  EXPECT_FALSE(service.request_action("sensor.t", HaAction::Toggle));
  EXPECT_FALSE(service.request_action("light.a", HaAction::Press));
  EXPECT_FALSE(service.request_action("light.A", HaAction::Toggle));
  EXPECT_FALSE(service.request_action(nullptr, HaAction::Toggle));
  EXPECT_FALSE(service.is_pending(nullptr));
  EXPECT_FALSE(service.recently_changed("light.zz", 0));
}

TEST_F(HaServiceEntities, ActionQueueAndItsMarks) {
  service.configure(ha_config({{"light.a", true}}), 0);
  refresh(0, 200, state_body("light.a", "off"));
  const uint32_t revision = service.revision();
  // The queue holds eight, and toggles for the same entity are not merged. Each accepted one
  // raises the revision by one, the refused ninth does not.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
  EXPECT_FALSE(service.request_action("scene.evening", HaAction::TurnOn));  // the ninth
  EXPECT_EQ(service.revision(), revision + 8);
  EXPECT_TRUE(service.is_pending("light.a"));

  service.update(100);
  transport.answer(500);
  // The failure mark lasts 5000 ms: 5999 is inside, 6000 is outside. Pending is cleared even
  // though the same update() has already sent the next toggle for light.a.
  service.update(1000);  // failed at 1000
  EXPECT_FALSE(service.is_pending("light.a"));
  EXPECT_TRUE(service.recently_changed("light.a", 5999));
  EXPECT_FALSE(service.recently_changed("light.a", 6000));
  ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
  EXPECT_FALSE(service.recently_changed("light.a", 1001));  // a new queuing clears the failure

  // Actions go out during the back-off; a success brings the entity back in a second.
  transport.answer(200, "[" + state_body("light.a", "on") + "]");
  // States listed in an action's answer are applied at once, so the change is logged without a
  // state request.
  service.update(2000);
  EXPECT_EQ(service.entity("light.a")->state, "on");
  EXPECT_EQ(changes().size(), 1u);
  // Each pass answers one action and lets update() send the next until the queue is empty. The
  // last success, at 3000, makes light.a due at 4000.
  while (transport.running()) {
    transport.answer(201, R"({"changed_states":[]})");
    service.update(3000);
  }
  EXPECT_FALSE(service.is_pending("light.a"));
  EXPECT_EQ(service.link_state(), HaLinkState::Ok);
  const size_t sent = transport.started.size();
  service.update(3999);
  EXPECT_EQ(transport.started.size(), sent);
  service.update(4000);
  EXPECT_EQ(transport.last_path(), "/api/states/light.a");
}

TEST_F(HaServiceEntities, RefusedCallsLeaveTheLinkAloneFor400And404) {
  service.configure(ha_config({{"light.a", true}}), 0);
  refresh(0, 200, state_body("light.a", "off"));
  // The server did answer, so the link stays Ok; the refusal shows up in the entity's failure
  // mark.
  for (int status : {400, 404}) {
    ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
    service.update(10);
    transport.answer(status);
    service.update(20);
    EXPECT_EQ(service.link_state(), HaLinkState::Ok) << status;
    EXPECT_TRUE(service.recently_changed("light.a", 20));
  }
}

TEST_F(HaServiceEntities, DroppedActionWithoutNetworkIsAFailure) {
  service.configure(ha_config({{"light.a", true}}), 0);
  refresh(0, 200, state_body("light.a", "off"));
  ASSERT_TRUE(service.request_action("light.a", HaAction::Toggle));
  transport.online = false;
  const uint32_t revision = service.revision();
  // The action is dropped, not kept for later. light.a is not due before 5000, so the one revision
  // step comes from the drop.
  service.update(500);
  EXPECT_FALSE(service.is_pending("light.a"));
  EXPECT_TRUE(service.recently_changed("light.a", 500));
  EXPECT_EQ(service.revision(), revision + 1);
}

TEST(HaServiceSimulated, ActionsChangeTogglesLocally) {
  HaService service;
  service.configure({true, "", "", {{"light.a", true}}}, 0);
  HaEntity on;
  on.entity_id = "light.a";
  on.state = "on";
  service.inject_state(on, 100);
  const HaEntity* lamp = service.entity("light.a");
  HaEntity gone = on;
  gone.entity_id = "switch.b";
  gone.state = "unavailable";
  service.inject_state(gone, 100);
  std::vector<HaStateChange> changes;
  service.take_changes(changes);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(service.link_state(), HaLinkState::Simulated);
  ASSERT_NE(service.entity("switch.b"), nullptr);  // injected entities are tracked
  EXPECT_EQ(service.entity("light.a"), lamp);      // and the others stay where they were

  // Actions take effect inside request_action(), without update(). Scene and button calls are
  // accepted but log no state change, so four calls give two entries.
  EXPECT_TRUE(service.request_action("light.a", HaAction::Toggle));
  EXPECT_TRUE(service.request_action("switch.b", HaAction::Toggle));
  EXPECT_TRUE(service.request_action("scene.evening", HaAction::TurnOn));
  EXPECT_TRUE(service.request_action("button.bell", HaAction::Press));
  service.take_changes(changes);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].old_state, "on");
  EXPECT_EQ(changes[0].new_state, "off");
  EXPECT_EQ(changes[1].old_state, "unavailable");
  EXPECT_EQ(changes[1].new_state, "on");
  // request_action() takes no time argument; the local change is stamped one past the injected
  // 100.
  EXPECT_EQ(service.entity("light.a")->updated_ms, 101u);
  EXPECT_TRUE(service.request_action("light.a", HaAction::TurnOff));
  EXPECT_EQ(service.entity("light.a")->state, "off");

  service.configure({true, "http://ha.local", "t", {{"light.a", true}}}, 200);
  EXPECT_EQ(service.link_state(), HaLinkState::Connecting);  // new settings end it
}

}  // namespace
}  // namespace vormelind
