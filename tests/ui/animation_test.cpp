/*
 * Checks animations and timers against a clock that the tests move by hand. Advancing the clock
 * runs nothing by itself: animations and timers take their steps in timer_handler, which returns
 * the wait until the next timer is due, or kNoTimerReady when none is. The tests follow values
 * through a run, end runs by stopping them or destroying the target, and take timers through
 * pausing, clock wrap and deletion.
 */
#include "ui/animation.h"

#include <gtest/gtest.h>

#include "ui/object.h"
#include "ui/timer.h"
#include "ui_fixture.h"

namespace {

class AnimationTest : public UiFixture {};

TEST(AnimationPath, EaseOutStartsFastAndEndsExactly) {
  ui::Animation a;
  a.from = 12;
  a.to = 0;
  a.duration_ms = 130;
  a.path = ui::AnimationPath::EaseOut;
  EXPECT_EQ(a.value_at(0), 12);
  EXPECT_LT(a.value_at(65), 6);  // more than half the way at half the time
  EXPECT_EQ(a.value_at(130), 0);
  EXPECT_EQ(a.value_at(500), 0);
  a.path = ui::AnimationPath::Linear;
  EXPECT_EQ(a.value_at(65), 6);
  a.delay_ms = 100;
  // The delay counts from the start, so at 100 ms the run itself is at 0 and still gives the first
  // value.
  EXPECT_EQ(a.value_at(100), 12);
}

TEST_F(AnimationTest, TranslationRunsOnTheTimerHandlerAndStops) {
  ui::Object* bubble = filled(display_.screen(), 0, 20, 10, 10, 0x445566);
  ui::Animation a;
  a.target = bubble;
  a.setter = &ui::animate_translate_y;
  a.from = 9;
  a.to = 0;
  a.duration_ms = 130;
  a.path = ui::AnimationPath::EaseOut;
  runtime_.start_animation(a);
  // Starting sets the first value at once, before timer_handler has run.
  EXPECT_EQ(bubble->translate_y(), 9);
  int32_t last = 9;
  // Eleven steps of 12 ms reach 132 ms, just past the 130 ms run. The value may stand still
  // between steps but must not rise.
  for (int i = 0; i < 11; ++i) {
    advance(12);
    runtime_.timer_handler();
    EXPECT_LE(bubble->translate_y(), last);
    last = bubble->translate_y();
  }
  advance(12);
  runtime_.timer_handler();
  EXPECT_EQ(bubble->translate_y(), 0);
  EXPECT_EQ(runtime_.animation_count(), 0u);
  EXPECT_EQ(runtime_.timer_handler(), ui::Runtime::kNoTimerReady);
}

TEST_F(AnimationTest, FadeInAndStoppingAndDeletingTheTarget) {
  ui::Object* box = filled(display_.screen(), 0, 0, 10, 10, 0x445566);
  box->fade_in(250);
  EXPECT_EQ(box->opa(), 0);
  advance(125);
  runtime_.timer_handler();
  // Halfway through the fade the opacity should be near 127; the wide limits leave room for the
  // shape of the curve.
  EXPECT_GT(box->opa(), 100);
  EXPECT_LT(box->opa(), 155);
  EXPECT_TRUE(runtime_.stop_animations(box));
  box->fade_in(250);
  // Destroying the target must drop its running animation, or the next timer_handler call would
  // set the opacity of an object that is gone.
  box->destroy();
  EXPECT_EQ(runtime_.animation_count(), 0u);
  advance(300);
  runtime_.timer_handler();
}

class TimerTest : public UiFixture {};

TEST_F(TimerTest, RunsByPeriodPausesAndGivesTheNextWait) {
  refresh();  // let the display settle
  int runs = 0;
  ui::Timer* t = runtime_.create_timer([](ui::Timer& timer) { ++*static_cast<int*>(timer.user_data()); },
                                       100, &runs);
  EXPECT_EQ(runtime_.timer_handler(), 100u);
  advance(60);
  // 60 of the 100 ms have passed, so 40 remain.
  EXPECT_EQ(runtime_.timer_handler(), 40u);
  advance(40);
  runtime_.timer_handler();
  EXPECT_EQ(runs, 1);
  t->pause();
  // Five periods go by during the pause. They are not made up later: after resume and make_ready
  // the count rises by one only.
  advance(500);
  EXPECT_EQ(runtime_.timer_handler(), ui::Runtime::kNoTimerReady);
  EXPECT_EQ(runs, 1);
  t->resume();
  t->make_ready();
  runtime_.timer_handler();
  EXPECT_EQ(runs, 2);
  runtime_.delete_timer(t);
  EXPECT_EQ(runtime_.timer_handler(), ui::Runtime::kNoTimerReady);
}

TEST_F(TimerTest, ClockWrapAroundKeepsThePeriod) {
  // 16 ms short of the 32-bit wrap. Unsigned subtraction still gives the true time passed across
  // it: 0x18 - 0xFFFFFFF0 is 40.
  now_ms_ = 0xFFFFFFF0u;
  refresh();
  int runs = 0;
  runtime_.create_timer([](ui::Timer& timer) { ++*static_cast<int*>(timer.user_data()); }, 50,
                        &runs);
  advance(40);  // wraps past zero
  runtime_.timer_handler();
  EXPECT_EQ(runs, 0);
  advance(10);
  runtime_.timer_handler();
  EXPECT_EQ(runs, 1);
}

TEST_F(TimerTest, ACallbackMayDeleteItsOwnTimer) {
  refresh();
  ui::Timer* t = runtime_.create_timer(
      [](ui::Timer& timer) {
        auto* rt = static_cast<ui::Runtime*>(timer.user_data());
        // timer is gone after this call, so neither the rest of the callback nor the handler that
        // called it may touch it again.
        rt->delete_timer(&timer);
      },
      10, &runtime_);
  (void)t;
  advance(10);
  runtime_.timer_handler();
  EXPECT_EQ(runtime_.timer_handler(), ui::Runtime::kNoTimerReady);
}

}  // namespace
