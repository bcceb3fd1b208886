#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "webapi/api_records.h"

// Hands requests from the web server's threads to the main thread.
// - submit: any server thread; blocks until answered or timed out.
// - post / withdraw: any thread; the answer comes to a callback instead.
// - pump: the main thread only; handlers and callbacks run there, outside
//   the lock.
// - A job whose waiter gave up while it was still queued never runs.
namespace vormelind {

class WebApi;

class ApiBridge {
 public:
  using Handler = std::function<ApiResponse(const ApiRequest&)>;
  using Done = std::function<void(ApiResponse&&)>;

  // The answer of the main thread, or 503 {"error":"busy"} after timeout_ms.
  ApiResponse submit(const ApiRequest& request, uint32_t timeout_ms);

  // Queues without waiting; `done` gets the answer on the main thread right
  // after the handler. Gives the job's number for withdraw.
  uint64_t post(const ApiRequest& request, Done done);
  // Takes a posted job back while it is still queued: true when it was, and
  // then its `done` never runs.
  bool withdraw(uint64_t number);

  // Runs the jobs queued when it starts, in order; jobs submitted meanwhile
  // wait for the next turn, so a busy client cannot hold the main loop.
  void pump(const Handler& handler);
  void pump(WebApi& api);

  // Jobs waiting to be run.
  size_t queued() const;

  // Run on the submitting thread right after each job is queued, so that
  // the main thread can come at once. Set before the first submit.
  std::function<void()> on_queued;

 private:
  struct Job {
    ApiRequest request;
    ApiResponse response;
    bool done = false;
    uint64_t number = 0;  // order of submission
    Done on_done;         // set for posted jobs
  };

  uint64_t enqueue(std::shared_ptr<Job> job);

  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  std::deque<std::shared_ptr<Job>> queue_;
  uint64_t submitted_ = 0;
};

}  // namespace vormelind
