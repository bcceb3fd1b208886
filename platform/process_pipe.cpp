#include "platform/process_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <pthread.h>
#include <sys/stat.h>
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

// Where args[0] is run from: as it stands with a "/", else the first
// executable file of that name on PATH. Looked up before the fork, where
// the child may no longer look for itself.
std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = ::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = colon > at ? dirs.substr(at, colon - at) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    at = colon + 1;
  }
  return {};
}

// In the child between fork and exec: only calls safe in a signal handler.
// Default dispositions and an empty mask, whatever this process uses; the
// pipes on 0 and 1, /dev/null for the rest of the three, no other
// descriptor, and the descriptor limit the program was started with.
[[noreturn]] void become_child(int stdin_fd, int stdout_fd, int failed_fd, const char* program,
                               char* const* argv) {
  struct sigaction none {};
  none.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_DFL) {
      ::sigaction(signal, &none, nullptr);
    }
  }
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  const int in = stdin_fd >= 0 ? stdin_fd : ::open("/dev/null", O_RDONLY);
  const int err = ::open("/dev/null", O_WRONLY);
  bool ready = in >= 0 && err >= 0 && ::dup2(in, 0) == 0 && ::dup2(stdout_fd, 1) == 1 &&
               ::dup2(err, 2) == 2;
  // The failure pipe closes on exec; everything else past the three goes now.
  if (ready) {
    ::close_range(3, static_cast<unsigned>(failed_fd) - 1, 0);
    ::close_range(static_cast<unsigned>(failed_fd) + 1, ~0U, 0);
    // Last: with a crowd held, the lowest free descriptor lies above the
    // started limit, and an open under it would fail.
    give_started_descriptor_limit();
    ::execve(program, argv, user_environ());
  }
  const int error = errno;
  static_cast<void>(::write(failed_fd, &error, sizeof error));
  ::_exit(127);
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

  const std::string program = program_path(args[0]);
  int failed[2] = {-1, -1};
  if (program.empty() || pipe2(failed, O_CLOEXEC) != 0) {
    close_fd(in[0]);
    close_fd(out[0]);
    close_fd(out[1]);
    return;
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // No handler of this process may run in the child before its exec.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = fork();
  if (pid == 0) become_child(in[0], out[1], failed[1], program.c_str(), argv.data());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close_fd(failed[1]);
  int error = 0;
  ssize_t told = 0;
  if (pid > 0) {
    // Nothing comes when the exec went through: the pipe closed with it.
    do {
      told = ::read(failed[0], &error, sizeof error);
    } while (told < 0 && errno == EINTR);
    if (told > 0) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  close_fd(failed[0]);
  const int rc = pid < 0 || told > 0 ? 1 : 0;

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
