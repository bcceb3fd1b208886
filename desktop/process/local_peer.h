#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// One short talk with the server of a local socket, before anything is
// built on it: whose the server is, and whether it answers in time. Every
// call ends by its deadline, or at once when a termination signal comes or
// the stop descriptor it is given becomes readable; the socket closes with
// the object.
namespace tavik {

using PeerClock = std::chrono::steady_clock;

class LocalPeer {
 public:
  // `stop_fd`: once readable, every wait ends; -1 for none.
  explicit LocalPeer(int stop_fd = -1) : stop_fd_(stop_fd) {}
  ~LocalPeer();
  LocalPeer(const LocalPeer&) = delete;
  LocalPeer& operator=(const LocalPeer&) = delete;

  // A socket file's path, or an abstract name written with a leading '@'.
  // False when nothing listens there (missing, refused) or the name is too
  // long. A server whose queue is full has not yet taken the connections
  // before this one: it is tried again until `deadline`, and after it counts
  // as not answering (`queue_full`).
  bool connect(const std::string& socket, PeerClock::time_point deadline, bool& queue_full);
  // The user id the kernel records for the server: abstract names carry no
  // owner, and any local user may take one once its owner is gone.
  bool served_by_this_user() const;
  bool send(std::string_view bytes, PeerClock::time_point deadline);
  // Reads until `enough` says the bytes so far are an answer; false when the
  // deadline passes first or the server closes before.
  bool receive_until(const std::function<bool(std::string_view)>& enough,
                     PeerClock::time_point deadline);

 private:
  bool wait_for(short events, PeerClock::time_point deadline) const;

  int fd_ = -1;
  int stop_fd_ = -1;
  std::string received_;
};

}  // namespace tavik
