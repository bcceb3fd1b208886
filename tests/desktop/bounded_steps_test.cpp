#include "desktop/process/bounded_steps.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

namespace tavik {
namespace {

using std::chrono::steady_clock;

// A step held for ever (a stalled disk) is left at the deadline; the steps
// beside it still run; without one held, the wait ends when they have.
TEST(BoundedSteps, AHeldStepIsLeftAtTheDeadlineAndTheOthersRun) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto both_ran = std::make_shared<std::promise<void>>();
  const auto step = [ran, both_ran] {
    if (++*ran == 2) both_ran->set_value();
  };
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(100);
  const bool finished = run_steps_until({[released] { released.wait(); }, step, step}, deadline);
  EXPECT_FALSE(finished);
  EXPECT_GE(steady_clock::now(), deadline);
  EXPECT_EQ(both_ran->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  release->set_value();

  // A deadline far off is not waited for once the steps are done.
  EXPECT_TRUE(run_steps_until({[ran] { ++*ran; }}, steady_clock::now() + std::chrono::hours(1)));
  EXPECT_EQ(ran->load(), 3);
}

}  // namespace
}  // namespace tavik
