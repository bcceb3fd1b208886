#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Connects a TCP socket to the program's port on 127.0.0.1; connect's own
// result (on a non-blocking socket -1 with EINPROGRESS while under way).
inline int connect_to_loopback(int fd, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// A connect cut short by a signal goes on in the background; true once it
// has got through within `patience_s`. With a send time-out set, a stop and
// continue (a held machine, a debugger) cuts it so, handler or not.
inline bool finish_connect(int fd, time_t patience_s) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(patience_s);
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    const int got = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (got > 0) break;
    if (got == 0 || errno != EINTR) return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// A blocking connection to the program's port that gives up on a send or a
// receive after `patience_s`; -1 when refused.
inline int connect_patient(int port, time_t patience_s) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval patience{patience_s, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  if (connect_to_loopback(fd, port) != 0 && !(errno == EINTR && finish_connect(fd, patience_s))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the benches and the end-to-end runs press the web server with.

inline void raise_descriptor_limit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

inline bool send_all(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Crowding connections, each opened without waiting and watched for the
// server ending it; what a connection sends once it is open is `opener`.
class Crowd {
 public:
  Crowd(int port, std::string opener) : port_(port), opener_(std::move(opener)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  }
  ~Crowd() {
    for (const auto& [fd, open] : fds_) ::close(fd);
    ::close(epoll_);
  }

  // Opens one more; `again` opens another when the server ends it.
  void open(bool again) {
    // Before connecting, so that its life as told here is never shorter
    // than the server's side of it.
    const auto opened = std::chrono::steady_clock::now();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect_to_loopback(fd, port_) != 0 && errno != EINPROGRESS) {
      ::close(fd);
      return;
    }
    // On loopback the connection is usually open by now: the opener goes at
    // once, before the server can take the connection in, as a client
    // sending right after connecting does. Else it goes once it is open.
    const bool sent = !opener_.empty() && ::send(fd, opener_.data(), opener_.size(),
                                                 MSG_NOSIGNAL) == static_cast<ssize_t>(opener_.size());
    epoll_event event{};
    event.events = sent ? EPOLLRDHUP : EPOLLOUT | EPOLLRDHUP;
    event.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    fds_[fd] = {again, sent, opened};
  }

  // Handles what happened within `wait`: connections now open send their
  // opener, those the server ended are closed (and opened again).
  void step(std::chrono::milliseconds wait) {
    epoll_event events[256];
    int count = ::epoll_wait(epoll_, events, 256, static_cast<int>(wait.count()));
    for (int i = 0; i < count; ++i) {
      int fd = events[i].data.fd;
      auto found = fds_.find(fd);
      if (found == fds_.end()) continue;
      bool ended = (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
      if (!ended && !found->second.connected) {
        found->second.connected = true;
        ended = !opener_.empty() && !send_all(fd, opener_);
        epoll_event event{};
        event.events = EPOLLRDHUP;  // never read: only the end is watched
        event.data.fd = fd;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
      }
      if (!ended) continue;
      bool again = found->second.again;
      const auto now = std::chrono::steady_clock::now();
      auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(now - found->second.opened);
      shortest_life_ = std::min(shortest_life_, lived);
      if (keeps_ends_) {
        // The answer, if any, came before the end and waits unread.
        char first;
        const bool answered = ::recv(fd, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
        ends_.push_back({found->second.opened, now, answered});
      }
      ::close(fd);
      fds_.erase(found);
      ++ended_;
      if (again) open(true);
    }
  }

  // Closes every connection opened at least `age` ago, as a client that
  // gives up does, and opens another for each that opens again.
  void end_older_than(std::chrono::milliseconds age) {
    const auto opened_by = std::chrono::steady_clock::now() - age;
    std::vector<int> old;
    for (const auto& [fd, state] : fds_) {
      if (state.opened <= opened_by) old.push_back(fd);
    }
    for (int fd : old) {
      const bool again = fds_[fd].again;
      ::close(fd);
      fds_.erase(fd);
      if (again) open(true);
    }
  }

  // Sends `byte` on every open connection.
  void trickle(char byte) {
    for (const auto& [fd, state] : fds_) {
      if (state.connected) ::send(fd, &byte, 1, MSG_NOSIGNAL);
    }
  }

  long ended() const { return ended_; }

  // Each connection's end as seen here: when it was opened (before its
  // connect), when its end was seen, and whether an answer came before it.
  struct End {
    std::chrono::steady_clock::time_point opened;
    std::chrono::steady_clock::time_point ended;
    bool answered;
  };
  // Ends are kept from now on, until taken.
  void keep_ends() { keeps_ends_ = true; }
  std::vector<End> take_ends() { return std::exchange(ends_, {}); }
  // The shortest time from opening one to seeing the server end it.
  std::chrono::milliseconds shortest_life() const { return shortest_life_; }

 private:
  struct State {
    bool again;
    bool connected;
    std::chrono::steady_clock::time_point opened;
  };
  int port_;
  std::string opener_;
  int epoll_;
  std::unordered_map<int, State> fds_;
  long ended_ = 0;
  bool keeps_ends_ = false;
  std::vector<End> ends_;
  std::chrono::milliseconds shortest_life_ = std::chrono::milliseconds::max();
};

// Bodies that trickle: every `byte_every` each connection of `crowd` and
// of `newcomers` gets a byte, and `per_second` newcomers (none when 0) come
// each second, never opened again.
class Trickle {
 public:
  Trickle(Crowd& crowd, Crowd& newcomers, std::chrono::milliseconds byte_every, int per_second)
      : crowd_(crowd),
        newcomers_(newcomers),
        byte_every_(byte_every),
        new_every_(per_second > 0 ? 1000 / per_second : 0),
        next_byte_(std::chrono::steady_clock::now() + byte_every),
        next_new_(std::chrono::steady_clock::now()) {}

  // One turn, beside the crowd's own step.
  void step() {
    newcomers_.step(std::chrono::milliseconds(0));
    auto now = std::chrono::steady_clock::now();
    if (now >= next_byte_) {
      crowd_.trickle(' ');
      newcomers_.trickle(' ');
      next_byte_ += byte_every_;
    }
    if (new_every_.count() > 0 && now >= next_new_) {
      newcomers_.open(false);
      next_new_ += new_every_;
    }
  }

 private:
  Crowd& crowd_;
  Crowd& newcomers_;
  std::chrono::milliseconds byte_every_;
  std::chrono::milliseconds new_every_;
  std::chrono::steady_clock::time_point next_byte_;
  std::chrono::steady_clock::time_point next_new_;
};

// One answer on `fd`: its head and as much body as it announces, or what
// came before the server closed or the patience ran out.
inline std::string read_answer(int fd) {
  std::string answer;
  char buffer[4096];
  for (;;) {
    size_t head_end = answer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      size_t at = answer.find("Content-Length: ");
      size_t length = at < head_end ? std::strtoul(answer.c_str() + at + 16, nullptr, 10) : 0;
      if (answer.size() >= head_end + 4 + length) return answer;
    }
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // With a receive time-out set, a stop and continue cuts the wait short
    // (EINTR) though no handler runs: the answer may still come.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answer;
    answer.append(buffer, static_cast<size_t>(n));
  }
}
