#include "desktop/process/session_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/process/termination_signals.h"
#include "tests/desktop/held_end_fixture.h"

namespace tavik {
namespace {

// In a child with room for exactly one more descriptor: the first of the
// client's two eventfds is made, the second cannot be, and nothing may be
// left open then.
TEST(SessionClient, NothingIsLeftOpenWhenItsDescriptorsCannotBeMade) {
  const pid_t child = ::fork();
  if (child == 0) {
    SessionClient client;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    std::vector<int> filled;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filled.push_back(fd);
    if (filled.empty()) ::_exit(2);
    ::close(filled.back());
    client.start("local/nowhere:/nonexistent-session-manager");
    if (client.request_fd() >= 0) ::_exit(3);
    if (::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no room made, 3: a client without its second "
                                       "descriptor, 4: the first descriptor was left open";
}

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// What a process writes on `fd`, read as it comes; a wait for it is
// bounded only against a fault.
class Heard {
 public:
  explicit Heard(int fd) : fd_(fd) {}
  // The next line; "" once the other end has closed, or after 30 s.
  std::string line() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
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
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (more(deadline)) {
    }
    return text_;
  }

 private:
  bool more(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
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

// session_host in a process of its own, its lines on a pipe.
class SessionManager {
 public:
  SessionManager() {
    char folder[] = "/tmp/quillop-session-XXXXXX";
    EXPECT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    const std::string address_file = folder_ + "/address";
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      // What it leaves at its end is no fault of the client's.
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      ::execl(QUILLOP_SESSION_HOST, QUILLOP_SESSION_HOST, address_file.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (address_.empty() && Clock::now() < deadline) {
      std::ifstream(address_file) >> address_;
      if (address_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~SessionManager() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
    ::unlink((folder_ + "/address").c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& address() const { return address_; }
  int out() const { return out_; }
  void ask(int signal_number) const { ::kill(pid_, signal_number); }

 private:
  std::string folder_;
  std::string address_;
  pid_t pid_ = -1;
  int out_ = -1;
};

// The session client's wait for the main thread's save.
constexpr long long kSaveWaitMs = 5000;

void wait_readable(int fd) {
  pollfd readable{fd, POLLIN, 0};
  ::poll(&readable, 1, -1);
}

// The program's main thread as a stalled disk holds it: it answers the
// newcomer's save, then holds the log (the error stream's lock, as a line
// being written there does) and is held for ever in the next save.
[[noreturn]] void held_in_a_save(const std::string& address) {
  SessionClient client;
  client.start(address);
  if (client.request_fd() < 0) ::_exit(3);
  while (!client.take_save()) wait_readable(client.request_fd());
  client.saved(true);
  ::flockfile(stderr);
  while (!client.take_save()) wait_readable(client.request_fd());
  for (;;) ::pause();
}

// The session's answers and its reading of the end wait on neither the
// main thread nor the log: a logout asked and cancelled is answered "not
// saved" in time and ends nothing; the logout that follows is answered so
// too, and its end is bounded from the session's word, as a quit's.
TEST(SessionClient, ALogoutEndsTheProgramWhileTheMainThreadAndTheLogAreHeld) {
  SessionManager manager;
  ASSERT_FALSE(manager.address().empty());
  int why[2];
  ASSERT_EQ(::pipe(why), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(why[0]);
    g_why_fd = why[1];
    watch_termination_signals(end_held);
    held_in_a_save(manager.address());
  }
  ::close(why[1]);
  Heard heard(manager.out());
  EXPECT_EQ(heard.line(), "registered");
  for (int logout : {SIGUSR2, SIGUSR1}) {
    SCOPED_TRACE(logout == SIGUSR2 ? "the logout cancelled" : "the logout");
    const auto asked = Clock::now();
    manager.ask(logout);
    EXPECT_EQ(heard.line(), "not saved");
    // Held on the log, the answer would never come; a second wait would
    // take twice the one. A held machine stretches the one wait only so far.
    EXPECT_LT(ms_since(asked), 2 * kSaveWaitMs);
    if (logout == SIGUSR2) {
      EXPECT_EQ(heard.line(), "cancelled");
    }
  }
  const std::string said = Heard(why[0]).rest();
  ::close(why[0]);
  int status = 0;
  if (said.empty()) ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::smatch found;
  ASSERT_TRUE(std::regex_match(said, found, std::regex("^the main thread is held while quitting; "
                                                       "ending, ([0-9]+) ms after it was asked to quit$")))
      << said;
  EXPECT_GE(std::stoll(found[1].str()), kTerminationEndMs);
  EXPECT_LT(std::stoll(found[1].str()), kWholeEndMs);
}

}  // namespace
}  // namespace tavik
