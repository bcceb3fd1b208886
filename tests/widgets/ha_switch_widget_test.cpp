/*
 * Plays touches on a Home Assistant switch tile and checks both ends: the actions that reach the
 * fake link, and the texts, knob and colours on the display. A test first sets the entity's state,
 * then builds the tile, then touches it or changes the fake and calls update(). Time is moved by
 * hand, because the failure messages disappear after a set span.
 */
#include "widgets/ha_switch_widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_home_assistant.h"
#include "tile_fixture.h"

namespace {

using vormelind::WidgetSize;

class HaSwitchWidgetTest : public TileFixture {
 public:
  HaSwitchWidgetTest() { sources_.home_assistant = &ha_; }

  // The first update() follows at the current test time, so the tile has already seen the link
  // when a test starts.
  void build_switch(WidgetSize size, const char* settings) {
    build(vormelind::make_ha_switch_widget(), size, settings);
    tile_->update(now_ms_);
  }
  // The knob is the only child of the track.
  const ui::Object& knob() const {
    const ui::Object& root = *slot_->child(0);
    // The track is found as the last child of the tile's root; a child created after it would
    // break this lookup.
    const ui::Object& track = *root.child(root.child_count() - 1);
    return *track.child(0);
  }

  FakeHomeAssistant ha_;
};

TEST_F(HaSwitchWidgetTest, ATapSwitchesADragDoesNot) {
  ha_.set("light.desk", "off", "Desk");
  build_switch(WidgetSize::Small, R"({"entity":"light.desk"})");
  press(150, 40);
  // 13 pixels from the start are too far for a tap, while the 12 pixels of the second touch still
  // count as one.
  move(163, 40);
  release();
  EXPECT_TRUE(ha_.actions.empty());
  press(150, 40);
  move(150, 52);
  release();
  ASSERT_EQ(ha_.actions.size(), 1u);
  EXPECT_EQ(ha_.actions[0].entity, "light.desk");
  EXPECT_EQ(ha_.actions[0].action, vormelind::HaAction::Toggle);
  EXPECT_TRUE(shows("…"));  // the call is on its way
}

TEST_F(HaSwitchWidgetTest, ASwipeNeverSwitches) {
  ha_.set("light.desk", "off", "Desk");
  build_switch(WidgetSize::Full, R"({"entity":"light.desk"})");
  // Quick steps past the gesture limit, back near the start before release.
  press(160, 196);
  move(190, 196);
  move(220, 196);
  // The finger ends 5 pixels from its start, close enough for a tap by distance alone; the 60
  // pixels reached in between have to rule it out.
  move(165, 196);
  release();
  EXPECT_TRUE(ha_.actions.empty());
  // A plain tap afterwards still switches, so the swipe leaves no lasting block.
  tap(160, 196);
  EXPECT_EQ(ha_.actions.size(), 1u);
}

// An entity option with a NUL inside is no entity, not the one before the NUL.
TEST_F(HaSwitchWidgetTest, AnEntityWithANulInsideIsNone) {
  // The part before the NUL names a real entity, so a text cut there would show Desk and switch
  // the light.
  ha_.set("light.desk", "off", "Desk");
  build_switch(WidgetSize::Small, R"({"entity":"light.desk\u0000x"})");
  EXPECT_FALSE(shows("Desk"));
  tap(150, 40);
  EXPECT_TRUE(ha_.actions.empty());
}

TEST_F(HaSwitchWidgetTest, ARefusedCallShowsForJustOverFourSeconds) {
  ha_.set("light.desk", "on", "Desk");
  // The fake records a refused call but does not bump its counter, so the message has to come from
  // the tile itself.
  ha_.accept_actions = false;
  build_switch(WidgetSize::Small, R"({"entity":"light.desk"})");
  EXPECT_FALSE(shows("On"));  // the track shows the state
  const uint32_t tapped = now_ms_;
  tap(150, 40);
  EXPECT_TRUE(shows("Did not work"));
  // Taking off the time that tap() used puts the clock exactly 4000 ms after `tapped`: if the tap
  // took 50 ms, 3950 are added.
  advance(4000 - (now_ms_ - tapped));
  tile_->update(now_ms_);
  EXPECT_TRUE(shows("Did not work"));
  advance(20);
  tile_->update(now_ms_);
  EXPECT_FALSE(shows("Did not work"));
  EXPECT_TRUE(shows("Desk"));
}

TEST_F(HaSwitchWidgetTest, AFailedCallShowsWhileTheServiceSaysSo) {
  ha_.set("light.desk", "on", "Desk");
  build_switch(WidgetSize::Full, R"({"entity":"light.desk"})");
  ha_.failed = true;
  ha_.failed_at = now_ms_;
  // The fields above are set directly, so the counter is bumped by hand as set() would do.
  ++ha_.counter;
  tile_->update(now_ms_);
  EXPECT_TRUE(shows("Did not work"));
  advance(4999);
  tile_->update(now_ms_);
  EXPECT_TRUE(shows("Did not work"));
  // At 5000 ms recently_changed() turns false, but no counter moves; the tile has to notice the
  // end by the time passed to update().
  advance(1);
  tile_->update(now_ms_);
  EXPECT_TRUE(shows("On"));
}

TEST_F(HaSwitchWidgetTest, TheKnobFollowsTheLight) {
  ha_.set("light.desk", "off", "Desk");
  build_switch(WidgetSize::Small, R"({"entity":"light.desk"})");
  const int32_t off_x = knob().x();
  EXPECT_EQ(knob().bg_color(), 0x3a3f66u);
  ha_.set("light.desk", "on", "Desk");
  tile_->update(now_ms_);
  display_.update_layout();
  EXPECT_GT(knob().x(), off_x);
  EXPECT_EQ(knob().bg_color(), 0xffffffu);
  EXPECT_EQ(knob().parent()->bg_color(), context_.theme.accent);
}

TEST_F(HaSwitchWidgetTest, AScenePillStaysGo) {
  ha_.set("scene.evening", "2026-12-14T18:00:00", "Evening");
  build_switch(WidgetSize::Small, R"({"entity":"scene.evening"})");
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Evening", "Go"}));
  tap(150, 40);
  // The waiting sign joins as a line of its own; a scene has no on or off to show, so the pill
  // keeps its word.
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Evening", "…", "Go"}));
}

// The title sits at the top in every view that shows a state line, also
// after the normal view has centred it.
TEST_F(HaSwitchWidgetTest, TheTitleMakesRoomForTheStateLineWhateverWasDrawnBefore) {
  ha_.set("light.desk", "off", "Desk");
  build_switch(WidgetSize::Small, R"({"entity":"light.desk"})");
  // This pointer is used through all views below, so the tile has to move this label rather than
  // create a new one.
  ui::Label* title = label_with("Desk");
  ASSERT_NE(title, nullptr);
  display_.update_layout();
  EXPECT_EQ(title->x(), 80);
  EXPECT_EQ(title->y(), (kSmallHeight - title->height()) / 2);  // normal view
  // set_link() also bumps the counter, which makes the fields set directly before it count as a
  // change. The 5000 ms outlast the refusal message of a previous row.
  auto back_to_normal = [this] {
    ha_.pending = false;
    ha_.failed = false;
    ha_.accept_actions = true;
    ha_.set_link(vormelind::HaLinkState::Ok);
    advance(5000);
    tile_->update(now_ms_);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Desk"});
  };
  struct Row {
    const char* view;
    std::function<void()> show;
    const char* state_line;
  };
  const Row rows[] = {
      {"pending", [this] { tap(150, 40); }, "…"},
      {"refused", [this] { ha_.accept_actions = false; tap(150, 40); }, "Did not work"},
      {"message", [this] {
         ha_.set_link(vormelind::HaLinkState::Off);
         tile_->update(now_ms_);
       }, "HA is off"},
  };
  // Each row starts from the centred title, so the move up to y = 6 is tested anew for each view.
  for (const Row& row : rows) {
    back_to_normal();
    row.show();
    display_.update_layout();
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Desk", row.state_line})) << row.view;
    EXPECT_EQ(title->x(), 80) << row.view;
    EXPECT_EQ(title->y(), 6) << row.view;
    const ui::Label* state = label_with(row.state_line);
    ASSERT_NE(state, nullptr) << row.view;
    // Both edges are pixels inside the labels: the two may touch but not share a row.
    EXPECT_LE(title->coords().y2, state->coords().y1 - 1) << row.view;
  }
}

TEST_F(HaSwitchWidgetTest, NoEntityNoTap) {
  build_switch(WidgetSize::Small, nullptr);
  tap(150, 40);
  // The fake would record an empty id, so an empty list shows that the tile did not even ask.
  EXPECT_TRUE(ha_.actions.empty());
  EXPECT_TRUE(shows("Choose entity"));
}

}  // namespace
