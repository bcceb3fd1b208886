#include "platform/process_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/user_environment.h"

namespace sim {
namespace {

constexpr int kStopPollMs = 5;

// The children not yet reaped. A pid leaves the list before it is reaped,
// so a kill from end_all_children never reaches a reused pid.
std::mutex children_mutex;
std::vector<pid_t> children;

void forget_child(pid_t pid) {
  std::lock_guard<std::mutex> lock(children_mutex);
  children.erase(std::remove(children.begin(), children.end(), pid), children.end());
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The text goes into the pipe before the child exists, so writing can never
// block on a child that does not read, nor raise SIGPIPE in this process.
// Texts beyond what the pipe can hold are refused.
bool prefill_pipe(int write_fd, const std::string& text) {
  int capacity = fcntl(write_fd, F_GETPIPE_SZ);
  if (capacity >= 0 && text.size() > static_cast<size_t>(capacity)) {
    fcntl(write_fd, F_SETPIPE_SZ, static_cast<int>(text.size()));
  }
  if (fcntl(write_fd, F_SETFL, O_NONBLOCK) != 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(write_fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// Default signal dispositions and an empty mask, whatever this process uses.
void reset_signals(posix_spawnattr_t& attr) {
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

ProcessPipe::~ProcessPipe() {
  if (running_) wait();
}

void ProcessPipe::spawn(const std::vector<std::string>& args, const std::string* stdin_text) {
  if (running_ || args.empty()) return;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  int in[2] = {-1, -1};
  if (stdin_text != nullptr) {
    if (pipe2(in, O_CLOEXEC) != 0 || !prefill_pipe(in[1], *stdin_text)) {
      close_fd(in[0]);
      close_fd(in[1]);
      close_fd(out[0]);
      close_fd(out[1]);
      return;
    }
    close_fd(in[1]);
  }

  SpawnSetup setup;
  if (in[0] >= 0) {
    posix_spawn_file_actions_adddup2(&setup.actions, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&setup.actions, out[1], 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  reset_signals(setup.attr);

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(),
                       user_environ());

  close_fd(in[0]);
  close_fd(out[1]);
  if (rc != 0) {
    close_fd(out[0]);
    return;
  }
  pid_ = pid;
  read_fd_ = out[0];
  running_ = true;
  std::lock_guard<std::mutex> lock(children_mutex);
  children.push_back(pid);
}

size_t ProcessPipe::read(char* buffer, size_t length) {
  size_t got = 0;
  while (running_ && got < length) {
    ssize_t n = ::read(read_fd_, buffer + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

int ProcessPipe::wait() { return stop(-1); }

int ProcessPipe::stop(int grace_ms) {
  if (!running_) return -1;
  running_ = false;
  close_fd(read_fd_);
  int status = 0;
  int r;
  for (int waited_ms = 0;; waited_ms += kStopPollMs) {
    bool patient = grace_ms < 0 || waited_ms >= grace_ms;
    if (grace_ms >= 0 && waited_ms >= grace_ms) kill(pid_, SIGKILL);
    // Waits for the end without reaping: the pid stays ours until forgotten.
    siginfo_t info{};
    r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (patient ? 0 : WNOHANG));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || info.si_pid != 0) break;
    usleep(kStopPollMs * 1000);
  }
  forget_child(pid_);
  if (r == 0) {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  if (r < 0 || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

void end_all_children() {
  std::lock_guard<std::mutex> lock(children_mutex);
  for (pid_t pid : children) kill(pid, SIGTERM);
}

}  // namespace sim
