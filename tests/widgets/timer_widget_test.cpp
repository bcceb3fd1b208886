/*
 * Drives the timer tile with a simulated pointer and checks the timer service behind it. Taps,
 * holds and swipes go in at page coordinates and the tile turns them into calls on the service;
 * the tests then read the service's fields, or the labels after an update. The tile's update draws
 * but does not finish a countdown, so a test that needs an alert updates the service first.
 */
#include "widgets/timer_widget.h"

#include <gtest/gtest.h>

#include "assistant/timer_service.h"
#include "tile_fixture.h"

namespace {

using vormelind::TimerEvent;
using vormelind::TimerMode;
using vormelind::TimerPhase;
using vormelind::TimerState;
using vormelind::WidgetSize;

constexpr uint32_t kMinuteMs = 60000;

// Points on the full page.
constexpr ui::Point kArea{160, 200};
constexpr ui::Point kMinus{88, 367};
constexpr ui::Point kPlus{232, 367};
constexpr ui::Point kPreset1{64, 426};
// Shares the row at y 426 with the presets; the mode decides which of them is there.
constexpr ui::Point kSkip{246, 426};
constexpr ui::Point kPomodoro{231, 36};
constexpr ui::Point kTimerMode{89, 36};

class TimerWidgetTest : public TileFixture {
 public:
  // Ten minutes is the starting point from which later tests count their changes. The screen's
  // callback counts the gestures that get past the tile to the page.
  TimerWidgetTest() {
    sources_.timer = &timer_;
    timer_.set_timer(10 * kMinuteMs, now_ms_);
    display_.screen().add_event_callback([](ui::Event& e) { ++*static_cast<int*>(e.user_data()); },
                                         ui::EventCode::Gesture, &page_gestures_);
  }

  void tap_at(ui::Point p) { tap(p.x, p.y); }
  void update() { tile_->update(now_ms_); }

  vormelind::TimerService timer_;
  int page_gestures_ = 0;
};

TEST_F(TimerWidgetTest, ShowsTheRemainingTimeRoundedUp) {
  timer_.set_timer(61200, now_ms_);
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  EXPECT_TRUE(shows("01:02"));
  EXPECT_TRUE(shows("Tap: start   Swipe: ±"));
  tap_at(kArea);
  advance(1000);
  update();
  // About 60.2 s are left a second after the tap, which rounds up to 61 s.
  EXPECT_TRUE(shows("01:01"));
  EXPECT_TRUE(shows("Tap: pause   Hold: reset"));
}

TEST_F(TimerWidgetTest, TapStartsAndPauses) {
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  tap_at(kArea);
  EXPECT_EQ(timer_.state, TimerState::Running);
  tap_at(kArea);
  EXPECT_EQ(timer_.state, TimerState::Paused);
}

TEST_F(TimerWidgetTest, HoldingResetsOnceAfterOneSecond) {
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  tap_at(kArea);
  ASSERT_EQ(timer_.state, TimerState::Running);
  press(kArea.x, kArea.y);
  // With the 20 ms of release() the press lasts 920 ms. It neither resets nor counts as a tap,
  // which would have paused the timer.
  hold(900);
  release();
  EXPECT_EQ(timer_.state, TimerState::Running) << "900 ms is no hold yet";

  const uint32_t version = timer_.version;
  press(kArea.x, kArea.y);
  hold(3000);
  release();
  EXPECT_EQ(timer_.state, TimerState::Idle);
  // The version moves with each change of the service, so one step also shows that letting go did
  // not start the timer again.
  EXPECT_EQ(timer_.version, version + 1) << "one reset, however long the hold";
}

TEST_F(TimerWidgetTest, SwipesChangeTheTimeOrThePage) {
  vormelind::TimerOptions options;
  options.step = 5;
  timer_.apply_settings(options, now_ms_);
  timer_.set_timer(10 * kMinuteMs, now_ms_);
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  swipe(kArea.x, kArea.y, 0, -100);
  // Up adds one step of 5 minutes, down takes it off again.
  EXPECT_EQ(timer_.duration, 15 * kMinuteMs);
  EXPECT_EQ(timer_.state, TimerState::Idle) << "a swipe is no tap";
  swipe(kArea.x, kArea.y, 0, 100);
  EXPECT_EQ(timer_.duration, 10 * kMinuteMs);
  swipe(kArea.x, kArea.y, -100, 0);
  EXPECT_EQ(timer_.duration, 10 * kMinuteMs);
  // The sideways swipe alone reached the page; the two vertical ones were kept by the tile.
  EXPECT_EQ(page_gestures_, 1);
}

TEST_F(TimerWidgetTest, TapAcknowledgesAnAlertFirst) {
  timer_.set_timer(1000, now_ms_);
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  tap_at(kArea);
  advance(1000);
  // The service raises the alert here; the tile's update after it puts the alert on screen. In the
  // other order the labels would still show the countdown.
  timer_.update(now_ms_);
  update();
  ASSERT_EQ(timer_.alert, TimerEvent::TimerDone);
  EXPECT_TRUE(shows("Time's up!"));
  EXPECT_TRUE(shows("00:00"));
  // While an alert is pending the tap just clears it. The timer stays idle until the next tap.
  tap_at(kArea);
  EXPECT_EQ(timer_.alert, TimerEvent::None);
  EXPECT_EQ(timer_.state, TimerState::Idle);
  tap_at(kArea);
  EXPECT_EQ(timer_.state, TimerState::Running);
}

TEST_F(TimerWidgetTest, ButtonsDriveTheTimer) {
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  tap_at(kPlus);
  EXPECT_EQ(timer_.duration, 11 * kMinuteMs);
  tap_at(kMinus);
  EXPECT_EQ(timer_.duration, 10 * kMinuteMs);
  // Holding plus repeats.
  press(kPlus.x, kPlus.y);
  hold(700);
  release();
  // How many repeats fit into 700 ms is left open; passing 12 minutes from 10 takes at least three
  // one-minute steps.
  EXPECT_GT(timer_.duration, 12 * kMinuteMs);
  tap_at(kPreset1);
  // A preset sets the time outright, whatever plus had made of it.
  EXPECT_EQ(timer_.duration, 5 * kMinuteMs);
  update();
  EXPECT_TRUE(shows("05:00"));

  // The mode buttons switch only while idle.
  tap_at(kArea);
  tap_at(kPomodoro);
  EXPECT_EQ(timer_.mode, TimerMode::Timer);
  // This tap pauses the running timer, so the mode button is tried once running and once paused,
  // and refused both times.
  tap_at(kArea);
  tap_at(kPomodoro);
  EXPECT_EQ(timer_.mode, TimerMode::Timer) << "a paused timer is not idle";
  // Held past one second, the press resets the timer to idle, and the mode button then works.
  press(kArea.x, kArea.y);
  hold(1100);
  release();
  tap_at(kPomodoro);
  EXPECT_EQ(timer_.mode, TimerMode::Pomodoro);
  update();
  EXPECT_TRUE(shows("Skip »"));
  EXPECT_FALSE(shows("5 min"));
  EXPECT_TRUE(shows("Work · round 1 of 4"));

  tap_at(kSkip);
  EXPECT_EQ(timer_.phase, TimerPhase::ShortBreak);
  tap_at(kTimerMode);
  EXPECT_EQ(timer_.mode, TimerMode::Timer);
}

TEST_F(TimerWidgetTest, SmallTileTakesInputOnItsWholeArea) {
  context_.language = "de";
  build(vormelind::make_timer_widget(), WidgetSize::Small);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"10:00", "Timer", "bereit"}));
  tap(150, 40);
  EXPECT_EQ(timer_.state, TimerState::Running);
  // The swipe runs from y 70 to 10 and so stays inside the 80 px tile. It adds the default step of
  // one minute even while the timer runs.
  swipe(150, 70, 0, -60);
  EXPECT_EQ(timer_.duration, 11 * kMinuteMs);
}

TEST_F(TimerWidgetTest, WithoutTimerServiceNothingHappens) {
  // timer_ still exists but the tile is not given it, so the checks below can prove that no input
  // got through.
  sources_.timer = nullptr;
  build(vormelind::make_timer_widget(), WidgetSize::Full);
  tap_at(kArea);
  tap_at(kPlus);
  update();
  EXPECT_TRUE(shows("--:--"));
  EXPECT_EQ(timer_.state, TimerState::Idle);
  EXPECT_EQ(timer_.duration, 10 * kMinuteMs);
}

}  // namespace
