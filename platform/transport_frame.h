#pragma once

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "core/platform_services.h"

namespace sim {

// The start / poll hand-over shared by the transports: at most one request,
// run on a worker thread of its own; the main thread starts it and polls for
// the result, which it gets exactly once. No mutex: the worker owns the slot
// until it sets done, and poll joins the worker before touching the slot.
template <typename Result>
class TransportFrame {
 public:
  TransportFrame() = default;
  TransportFrame(const TransportFrame&) = delete;
  TransportFrame& operator=(const TransportFrame&) = delete;
  // A request still running at program end is waited for; each ends within
  // its total deadline (curl's time limits, HttpRequestGuard).
  ~TransportFrame() {
    if (worker_.joinable()) worker_.join();
  }

  // job(Result&) runs on the worker and fills the slot. Refused while a
  // request is in flight, and when no thread can be created.
  template <typename Job>
  bool start(Job job) {
    if (in_flight_) return false;
    if (worker_.joinable()) worker_.join();
    done_.store(false);
    slot_ = Result{};
    try {
      worker_ = std::thread([this, job = std::move(job)]() mutable {
        run(job);
        done_.store(true);  // last access to this object
      });
    } catch (const std::system_error&) {
      return false;
    }
    in_flight_ = true;
    return true;
  }

  bool poll(Result& out) {
    if (!in_flight_ || !done_.load()) return false;
    worker_.join();
    out = std::move(slot_);
    in_flight_ = false;
    return true;
  }

 private:
  // An exception must not leave the worker (it would end the process); it
  // becomes a failed request.
  template <typename Job>
  void run(Job& job) {
    try {
      job(slot_);
    } catch (const std::exception& error) {
      slot_ = Result{};
      if constexpr (requires { slot_.error; }) slot_.error = "network";
      log_printf("sim: request failed: %s\n", error.what());
    }
  }

  std::thread worker_;
  std::atomic<bool> done_{false};
  bool in_flight_ = false;  // main thread only
  Result slot_;
};

}  // namespace sim
