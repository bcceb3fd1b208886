#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// The test's session manager (session_host) in a process of its own, and
// what it says.
namespace tavik {

inline long long ms_since(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

// What a process writes on `fd`, read as it comes; a wait for it is
// bounded only against a fault.
class Heard {
 public:
  explicit Heard(int fd) : fd_(fd) {}
  // The next line; "" once the other end has closed, or after 30 s.
  std::string line() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t end = 0;
    while ((end = text_.find('\n')) == std::string::npos) {
      if (!more(deadline)) return "";
    }
    std::string line = text_.substr(0, end);
    text_.erase(0, end + 1);
    return line;
  }
  // All until the other end closes, or 30 s.
  std::string rest() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (more(deadline)) {
    }
    return text_;
  }

 private:
  bool more(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd readable{fd_, POLLIN, 0};
    char buffer[256];
    ssize_t got = 0;
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0 ||
        (got = ::read(fd_, buffer, sizeof buffer)) <= 0) {
      return false;
    }
    text_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  int fd_;
  std::string text_;
};

// session_host in a process of its own, its lines on a pipe; `words` as
// session_host takes them ("busy", "cookie", a step to fail at).
class SessionManager {
 public:
  explicit SessionManager(const std::vector<std::string>& words = {}) {
    char folder[] = "/tmp/quillop-session-XXXXXX";
    EXPECT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    const std::string address_file = folder_ + "/address";
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    std::vector<std::string> args{QUILLOP_SESSION_HOST, address_file};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      // What it leaves at its end is no fault of the client's.
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      ::execv(QUILLOP_SESSION_HOST, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (address_.empty() && std::chrono::steady_clock::now() < deadline) {
      std::ifstream(address_file) >> address_;
      if (address_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~SessionManager() {
    end();
    ::close(out_);
    ::unlink((folder_ + "/address").c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& address() const { return address_; }
  int out() const { return out_; }
  void ask(int signal_number) const { ::kill(pid_, signal_number); }
  // Ends it; what it said after the lines read is left on out().
  void end() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string folder_;
  std::string address_;
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace tavik
