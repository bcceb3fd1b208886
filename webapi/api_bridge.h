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
// - pump: the main thread only; handlers run there, outside the lock.
// - A job whose waiter gave up while it was still queued never runs.
namespace vormelind {

class WebApi;

class ApiBridge {
 public:
  using Handler = std::function<ApiResponse(const ApiRequest&)>;

  // The answer of the main thread, or 503 {"error":"busy"} after timeout_ms.
  ApiResponse submit(const ApiRequest& request, uint32_t timeout_ms);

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
  };

  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  std::deque<std::shared_ptr<Job>> queue_;
  uint64_t submitted_ = 0;
};

}  // namespace vormelind
