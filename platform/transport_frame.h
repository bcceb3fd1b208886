#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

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
  // A request still running at program end is waited for.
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
        job(slot_);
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
  std::thread worker_;
  std::atomic<bool> done_{false};
  bool in_flight_ = false;  // main thread only
  Result slot_;
};

}  // namespace sim
