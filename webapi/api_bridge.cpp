/*
 * Carries requests from other threads to the one that calls pump, and the answers back. Both
 * submit and post put a shared Job into one queue under mutex_; pump takes the jobs out in order
 * and runs the handler without the lock. A submitted job's answer is stored in the Job and its
 * waiter woken, while a posted job's answer goes straight to its callback.
 */
#include "webapi/api_bridge.h"

#include <algorithm>
#include <chrono>

#include "webapi/web_api.h"

namespace vormelind {

namespace {

ApiResponse busy_response() {
  ApiResponse response;
  response.status = 503;
  response.body = R"({"error":"busy"})";
  return response;
}

}  // namespace

// The caller must hold mutex_. on_queued runs under that lock too, so it must not call back into
// the bridge, which would deadlock.
uint64_t ApiBridge::enqueue(std::shared_ptr<Job> job) {
  job->number = ++submitted_;
  queue_.push_back(std::move(job));
  if (on_queued) on_queued();
  return submitted_;
}

uint64_t ApiBridge::post(const ApiRequest& request, Done done) {
  auto job = std::make_shared<Job>();
  job->request = request;
  job->on_done = std::move(done);
  std::lock_guard lock(mutex_);
  return enqueue(std::move(job));
}

bool ApiBridge::withdraw(uint64_t number) {
  std::lock_guard lock(mutex_);
  auto queued = std::find_if(queue_.begin(), queue_.end(),
                             [number](const auto& job) { return job->number == number; });
  if (queued == queue_.end()) return false;
  queue_.erase(queued);
  return true;
}

ApiResponse ApiBridge::submit(const ApiRequest& request, uint32_t timeout_ms) {
  auto job = std::make_shared<Job>();
  job->request = request;

  std::unique_lock lock(mutex_);
  enqueue(job);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The predicate guards against spurious wakeups and against those meant for other waiters. The
  // shared Job stays alive for pump even after this call gives up.
  if (wakeup_.wait_until(lock, deadline, [&] { return job->done; })) {
    return job->response;
  }
  // A job already taken by pump runs to its end; its answer is dropped.
  auto queued = std::find(queue_.begin(), queue_.end(), job);
  if (queued != queue_.end()) queue_.erase(queued);
  return busy_response();
}

void ApiBridge::pump(const Handler& handler) {
  uint64_t last = 0;
  {
    std::lock_guard lock(mutex_);
    // Numbers rise along the queue, so the first job above this mark ends the turn.
    last = submitted_;
  }
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || queue_.front()->number > last) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    ApiResponse response = handler(job->request);
    if (job->on_done) {
      job->on_done(std::move(response));
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      job->response = std::move(response);
      job->done = true;
    }
    // All waiters share one condition variable, so waking just one could miss the thread whose job
    // is done.
    wakeup_.notify_all();
  }
}

size_t ApiBridge::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void ApiBridge::pump(WebApi& api) {
  pump([&api](const ApiRequest& request) { return api.handle_request(request); });
}

}  // namespace vormelind
