/*
 * Checks the bridge that carries requests from other threads to the one thread that pumps. A
 * submit blocks its caller until a pump has run the handler or the time in milliseconds runs out,
 * while a post returns at once and answers through a callback. The tests start submitters with
 * std::async and pump from the test's own thread. They wait for the queue length before going on,
 * so the order of jobs doesn't depend on thread timing.
 */
#include "webapi/api_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vormelind {
namespace {

using namespace std::chrono_literals;

ApiRequest request_for(const std::string& path) {
  ApiRequest request;
  request.method = "GET";
  request.path = path;
  return request;
}

ApiResponse echo(const ApiRequest& request) {
  ApiResponse response;
  response.body = request.path;
  return response;
}

constexpr auto kPatience = 5s;  // only reached when something is broken

// Waits until `count` jobs wait in the bridge.
void wait_for_queued(const ApiBridge& bridge, size_t count) {
  auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (bridge.queued() < count && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(bridge.queued(), count);
}

// Pumps until `count` jobs have run.
void pump_until(ApiBridge& bridge, const ApiBridge::Handler& handler, std::atomic<int>& ran,
                int count) {
  auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (ran.load() < count && std::chrono::steady_clock::now() < give_up) {
    bridge.pump(handler);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(ApiBridgeTest, UnansweredRequestIsBusyAndNeverRuns) {
  ApiBridge bridge;
  // Nobody pumps, so the 20 ms run out and the caller gets 503.
  ApiResponse answer = bridge.submit(request_for("/api/info"), 20);
  EXPECT_EQ(answer.status, 503);
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_EQ(answer.body, R"({"error":"busy"})");

  int calls = 0;
  bridge.pump([&](const ApiRequest& request) {
    ++calls;
    return echo(request);
  });
  // A job whose caller was told "busy" is gone from the queue. If it ran later, a caller who tried
  // again would cause the effect twice.
  EXPECT_EQ(calls, 0);
}

TEST(ApiBridgeTest, QueuedJobsRunInOrderInOnePump) {
  ApiBridge bridge;
  auto first =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/a"), 5000); });
  // The second submitter starts only once the first job is queued; otherwise the two threads could
  // queue in either order.
  wait_for_queued(bridge, 1);
  auto second =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/b"), 5000); });
  wait_for_queued(bridge, 2);

  std::vector<std::string> order;
  bridge.pump([&](const ApiRequest& request) {
    order.push_back(request.path);
    return echo(request);
  });

  EXPECT_EQ(order, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(first.get().body, "/a");
  EXPECT_EQ(second.get().body, "/b");
}

TEST(ApiBridgeTest, JobSubmittedDuringAPumpWaitsForTheNext) {
  ApiBridge bridge;
  // Lives outside the handler because the future from std::async blocks in its destructor. As a
  // local it would wait there for "/b", which can't be answered before this pump ends.
  std::future<ApiResponse> late;
  auto first =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/a"), 5000); });
  wait_for_queued(bridge, 1);

  std::vector<std::string> order;
  auto handler = [&](const ApiRequest& request) {
    order.push_back(request.path);
    if (request.path == "/a") {
      late = std::async(std::launch::async, [&] { return bridge.submit(request_for("/b"), 5000); });
      wait_for_queued(bridge, 1);
    }
    return echo(request);
  };
  bridge.pump(handler);
  // A pump handles what was queued when it began. "/b" was certainly waiting before "/a" finished,
  // yet it is left over.
  EXPECT_EQ(order, (std::vector<std::string>{"/a"}));

  bridge.pump(handler);
  EXPECT_EQ(order, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(first.get().body, "/a");
  EXPECT_EQ(late.get().body, "/b");
}

TEST(ApiBridgeTest, RunningJobPastItsDeadlineAnswersBusyButTakesEffect) {
  ApiBridge bridge;
  auto waiter =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/slow"), 500); });
  wait_for_queued(bridge, 1);
  int ran = 0;
  // The handler holds the job until the 500 ms deadline has passed, so the submitter must be able
  // to return while a pump is running. The result then comes too late for the answer, but the work
  // is done.
  bridge.pump([&](const ApiRequest& request) {
    // Still running when the waiter gives up.
    EXPECT_EQ(waiter.wait_for(kPatience), std::future_status::ready);
    ++ran;
    return echo(request);
  });

  EXPECT_EQ(ran, 1);
  EXPECT_EQ(waiter.get().status, 503);
}

TEST(ApiBridgeTest, EachWaiterGetsItsOwnAnswer) {
  ApiBridge bridge;
  constexpr int kWaiters = 8;
  std::vector<std::future<ApiResponse>> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    // The index is captured by value because the loop changes it while the threads start.
    waiters.push_back(std::async(std::launch::async, [&bridge, i] {
      return bridge.submit(request_for("/" + std::to_string(i)), 5000);
    }));
  }
  std::atomic<int> ran{0};
  pump_until(
      bridge,
      [&](const ApiRequest& request) {
        ++ran;
        return echo(request);
      },
      ran, kWaiters);

  // The eight threads may queue in any order, so each answer is matched to its waiter by path and
  // not by position.
  for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(waiters[i].get().body, "/" + std::to_string(i));
}

TEST(ApiBridgeTest, PostedJobsAnswerTheirCallbackUnlessWithdrawn) {
  ApiBridge bridge;
  std::vector<std::string> answers;
  auto record = [&](ApiResponse&& answer) { answers.push_back(answer.body); };
  bridge.post(request_for("/a"), record);
  // The returned number identifies the waiting job. The first withdraw removes it and gives true;
  // the second finds nothing and gives false.
  uint64_t dropped = bridge.post(request_for("/b"), record);
  bridge.post(request_for("/c"), record);
  EXPECT_TRUE(bridge.withdraw(dropped));
  EXPECT_FALSE(bridge.withdraw(dropped));

  std::vector<std::string> ran;
  bridge.pump([&](const ApiRequest& request) {
    ran.push_back(request.path);
    return echo(request);
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"/a", "/c"}));
  // The callbacks have run by the time pump returns, and the withdrawn job gets neither a handler
  // call nor an answer.
  EXPECT_EQ(answers, (std::vector<std::string>{"/a", "/c"}));
}

}  // namespace
}  // namespace vormelind
