#include "platform/http_client/http_client_guard.h"

#include "platform/tcp_counters.h"

namespace sim {
HttpRequestGuard::HttpRequestGuard(httplib::Client& client, std::chrono::steady_clock::time_point deadline,
                                   uint64_t max_header_bytes)
    : client_(client), deadline_(deadline), max_header_bytes_(max_header_bytes) {
  client_.set_socket_options([this](socket_t socket) { socket_.store(socket); });
  watcher_ = std::thread([this] { watch(); });
}

HttpRequestGuard::~HttpRequestGuard() { finish(); }

HttpRequestGuard::Verdict HttpRequestGuard::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  return verdict_;
}

// The kernel counts every byte the peer delivered on the connection; until
// the handler has seen the headers, all of them are header bytes.
bool HttpRequestGuard::headers_too_long() const {
  int socket = socket_.load();
  if (socket < 0 || headers_done_.load()) return false;
  return tcp_bytes_received(socket) > max_header_bytes_;
}

void HttpRequestGuard::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    wake_.wait_for(lock, kWatchPeriod);
    if (finished_) return;
    if (verdict_ == Verdict::None) {
      if (std::chrono::steady_clock::now() >= deadline_) {
        verdict_ = Verdict::Deadline;
      } else if (headers_too_long()) {
        verdict_ = Verdict::HeadersTooLong;
      }
    }
    // The client's stop is made for another thread: it shuts the socket so
    // that a blocked read returns. Repeated, since a stop during the connect
    // finds no socket yet.
    if (verdict_ != Verdict::None) client_.stop();
  }
}

std::string http_client_error_word(httplib::Error error, HttpRequestGuard::Verdict verdict,
                                   bool lasted_read_timeout) {
  if (verdict == HttpRequestGuard::Verdict::Deadline) return "timeout";
  if (verdict == HttpRequestGuard::Verdict::HeadersTooLong) return "network";
  switch (error) {
    case httplib::Error::Connection:
      return "connect";
    case httplib::Error::Read:
      return lasted_read_timeout ? "timeout" : "network";
    case httplib::Error::ConnectionTimeout:
      return "timeout";
    default:
      return "network";
  }
}

}  // namespace sim
