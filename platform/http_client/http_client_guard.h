#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http_client_limits.h"

// What the built-in HTTP client does not limit by itself: the size of an
// answer's headers and the time of a whole request. A peer that sends
// headers without end, or one byte every few seconds, is cut off here.
namespace sim {

// Watches one request of a client from a thread of its own and stops the
// client when the limit or the deadline is crossed. Install it before the
// request is sent; headers_done() belongs in the response handler.
class HttpRequestGuard {
 public:
  enum class Verdict : uint8_t { None, HeadersTooLong, Deadline };
  // How often the watch looks. The client parses far slower than loopback
  // delivers, so a header flood overshoots the limit by well under a
  // megabyte; a deadline is met within one look.
  static constexpr std::chrono::milliseconds kWatchPeriod{10};

  HttpRequestGuard(httplib::Client& client, std::chrono::steady_clock::time_point deadline,
                   uint64_t max_header_bytes);
  HttpRequestGuard(const HttpRequestGuard&) = delete;
  HttpRequestGuard& operator=(const HttpRequestGuard&) = delete;
  ~HttpRequestGuard();

  void headers_done() { headers_done_.store(true); }
  // Ends the watch; call it as soon as send returns.
  Verdict finish();
  std::chrono::steady_clock::duration elapsed() const {
    return std::chrono::steady_clock::now() - started_;
  }

 private:
  void watch();
  bool headers_too_long() const;

  httplib::Client& client_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point deadline_;
  uint64_t max_header_bytes_;
  std::atomic<int> socket_{-1};
  std::atomic<bool> headers_done_{false};
  Verdict verdict_ = Verdict::None;  // written by the watcher, read after the join
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  std::thread watcher_;
};

// The transports' word for a failed request of the built-in client. The
// library reports a reset and a read timeout alike; a request that failed
// sooner than the read timeout cannot have timed out.
std::string http_client_error_word(httplib::Error error, HttpRequestGuard::Verdict verdict,
                                   bool lasted_read_timeout);

}  // namespace sim
