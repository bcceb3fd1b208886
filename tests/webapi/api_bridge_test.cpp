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

// Pumps until `count` jobs have run or a second has passed.
void pump_until(ApiBridge& bridge, const ApiBridge::Handler& handler, std::atomic<int>& ran,
                int count) {
  auto give_up = std::chrono::steady_clock::now() + 1s;
  while (ran.load() < count && std::chrono::steady_clock::now() < give_up) {
    bridge.pump(handler);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(ApiBridgeTest, UnansweredRequestIsBusyAndNeverRuns) {
  ApiBridge bridge;
  ApiResponse answer = bridge.submit(request_for("/api/info"), 20);
  EXPECT_EQ(answer.status, 503);
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_EQ(answer.body, R"({"error":"busy"})");

  int calls = 0;
  bridge.pump([&](const ApiRequest& request) {
    ++calls;
    return echo(request);
  });
  EXPECT_EQ(calls, 0);
}

TEST(ApiBridgeTest, QueuedJobsRunInOrderInOnePump) {
  ApiBridge bridge;
  auto first =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/a"), 5000); });
  std::this_thread::sleep_for(20ms);
  auto second =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/b"), 5000); });
  std::this_thread::sleep_for(20ms);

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
  std::future<ApiResponse> late;
  auto first =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/a"), 5000); });
  std::this_thread::sleep_for(20ms);

  std::vector<std::string> order;
  auto handler = [&](const ApiRequest& request) {
    order.push_back(request.path);
    if (request.path == "/a") {
      late = std::async(std::launch::async, [&] { return bridge.submit(request_for("/b"), 5000); });
      std::this_thread::sleep_for(50ms);
    }
    return echo(request);
  };
  bridge.pump(handler);
  EXPECT_EQ(order, (std::vector<std::string>{"/a"}));

  bridge.pump(handler);
  EXPECT_EQ(order, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(first.get().body, "/a");
  EXPECT_EQ(late.get().body, "/b");
}

TEST(ApiBridgeTest, RunningJobPastItsDeadlineAnswersBusyButTakesEffect) {
  ApiBridge bridge;
  auto waiter =
      std::async(std::launch::async, [&] { return bridge.submit(request_for("/slow"), 30); });
  std::atomic<int> ran{0};
  pump_until(
      bridge,
      [&](const ApiRequest& request) {
        std::this_thread::sleep_for(100ms);
        ++ran;
        return echo(request);
      },
      ran, 1);

  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(waiter.get().status, 503);
}

TEST(ApiBridgeTest, EachWaiterGetsItsOwnAnswer) {
  ApiBridge bridge;
  constexpr int kWaiters = 8;
  std::vector<std::future<ApiResponse>> waiters;
  for (int i = 0; i < kWaiters; ++i) {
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

  for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(waiters[i].get().body, "/" + std::to_string(i));
}

}  // namespace
}  // namespace vormelind
