/*
 * Checks how TransportFrame passes one request at a time from a worker to its caller: start()
 * launches a job that fills a slot, and poll() hands the slot over. Promises hold jobs open or
 * report their progress, so the tests can observe a running, a finished and an already collected
 * request.
 */
#include "platform/transport_frame.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <new>
#include <string>

namespace sim {
namespace {

struct Slot {
  int status = 0;
  std::string body;
};

// A job that runs until the test lets it go.
struct Gate {
  std::promise<void> open;
  // The order of the members matters, since this future is taken from the promise above. Being
  // shared, it can be copied into a job.
  std::shared_future<void> opened = open.get_future().share();
};

bool wait_poll(TransportFrame<Slot>& frame, Slot& out) {
  // Gives up after 20000 tries a millisecond apart, about 20 seconds, so a lost result fails the
  // test and does not hang it.
  for (int i = 0; i < 20000; ++i) {
    if (frame.poll(out)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// As the built-in client's std::bad_alloc under a header flood once did.
TEST(TransportFrame, AnExceptionInTheJobBecomesAFailedRequest) {
  struct WordSlot {
    int status = 0;
    std::string error;
  };
  TransportFrame<WordSlot> frame;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(frame.start([](WordSlot& slot) {
    // The status is set before the throw to show that a half-filled slot is not delivered: the
    // caller sees 0 and the error text.
    slot.status = 200;
    throw std::bad_alloc();
  }));
  WordSlot out;
  for (int i = 0; i < 20000 && !frame.poll(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.error, "network");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sim: request failed: std::bad_alloc\n");
}

TEST(TransportFrame, HandsTheResultOverExactlyOnceAndRefusesOverlap) {
  TransportFrame<Slot> frame;
  Gate gate;
  auto job = [opened = gate.opened](Slot& slot) {
    opened.wait();
    slot.status = 200;
    slot.body = "first";
  };
  ASSERT_TRUE(frame.start(job));
  Slot out;
  EXPECT_FALSE(frame.poll(out));
  // Refused while the first job waits at the gate; the body checked below must still be "first".
  EXPECT_FALSE(frame.start([](Slot& slot) { slot.body = "second"; }));
  gate.open.set_value();
  ASSERT_TRUE(wait_poll(frame, out));
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body, "first");
  Slot again;
  EXPECT_FALSE(frame.poll(again));
  EXPECT_EQ(again.status, 0);
}

TEST(TransportFrame, FinishedButUnpolledResultBlocksTheNextStart) {
  TransportFrame<Slot> frame;
  std::promise<void> ran;
  auto ran_future = ran.get_future();
  ASSERT_TRUE(frame.start([&ran](Slot& slot) {
    slot.status = 1;
    ran.set_value();
  }));
  ran_future.wait();
  // The job has signalled but nobody has polled, so a new start must not overwrite the waiting
  // result.
  EXPECT_FALSE(frame.start([](Slot& slot) { slot.status = 2; }));
  Slot out;
  ASSERT_TRUE(wait_poll(frame, out));
  EXPECT_EQ(out.status, 1);
  // The next request starts from an empty slot.
  ASSERT_TRUE(frame.start([](Slot& slot) { slot.body += "x"; }));
  ASSERT_TRUE(wait_poll(frame, out));
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.body, "x");
}

TEST(TransportFrame, DestructionWaitsForARunningWorker) {
  auto frame = std::make_unique<TransportFrame<Slot>>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  Gate gate;
  ASSERT_TRUE(frame->start([opened = gate.opened, finished](Slot&) {
    opened.wait();
    finished->store(true);
  }));
  // Destroying the frame blocks this thread until the job ends, so another thread must open the
  // gate. The short delay gives the destruction time to begin while the job still waits.
  std::thread opener([&gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.open.set_value();
  });
  frame.reset();
  EXPECT_TRUE(finished->load());
  opener.join();
}

}  // namespace
}  // namespace sim
