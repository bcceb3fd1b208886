#include "desktop/process/termination_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>

#include "platform/save_gate.h"

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;

// Lock-free, so setting it from a signal handler is safe.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first signal's time on the steady clock, in ns; -1 before one.
std::atomic<int64_t> g_signalled_ns{-1};
static_assert(std::atomic<int64_t>::is_always_lock_free);

int g_wake_fd = -1;   // the main loop's
int g_watch_fd = -1;  // the watch thread's

// Who ends the program once a signal came.
enum class Turn : uint8_t { Waiting, Saving, Saved, Without };

std::mutex g_mutex;
std::condition_variable g_changed;
Turn g_turn = Turn::Waiting;

// write() is safe in a signal handler; the counters stay readable.
void on_signal(int) {
  // clock_gettime is safe in a signal handler; the steady clock reads it.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t none = -1;
  g_signalled_ns.compare_exchange_strong(none, int64_t{now.tv_sec} * 1000000000 + now.tv_nsec);
  g_requested.store(true, std::memory_order_relaxed);
  const uint64_t one = 1;
  if (g_wake_fd >= 0) static_cast<void>(::write(g_wake_fd, &one, sizeof one));
  if (g_watch_fd >= 0) static_cast<void>(::write(g_watch_fd, &one, sizeof one));
}

long long ms_since(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// With the end's own time, which a save still finishing at the bound makes
// later than the bound.
std::string why_held(bool saved, bool finishing, Clock::time_point since) {
  std::string why = saved ? "the main thread is held after saving; " : "the main thread is held; ";
  if (finishing) why += "a save was finishing; ";
  if (saved) {
    why += "ending";
  } else {
    why += finishing ? "ending without saving more" : "ending without saving";
  }
  return why + ", " + std::to_string(ms_since(since)) + " ms after the signal";
}

void watch(void (*end_held)(const char* why)) {
  pollfd signalled{g_watch_fd, POLLIN, 0};
  while (::poll(&signalled, 1, -1) <= 0) {
  }
  const auto since = Clock::time_point(std::chrono::nanoseconds(g_signalled_ns.load()));
  std::unique_lock<std::mutex> lock(g_mutex);
  if (!g_changed.wait_until(lock, since + std::chrono::milliseconds(kTerminationTakeUpMs),
                            [] { return g_turn != Turn::Waiting; })) {
    g_turn = Turn::Without;
    lock.unlock();
    const bool finishing = sim::close_saves();
    end_held(why_held(false, finishing, since).c_str());
    return;
  }
  // Saves are let finish: what is cut is only the rest of the shutdown.
  g_changed.wait_until(lock, since + std::chrono::milliseconds(kTerminationEndMs),
                       [] { return false; });
  const bool finishing = g_turn != Turn::Saved;
  g_changed.wait(lock, [] { return g_turn == Turn::Saved; });
  g_turn = Turn::Without;
  lock.unlock();
  const bool other_finishing = sim::close_saves();
  end_held(why_held(true, finishing || other_finishing, since).c_str());
}

}  // namespace

void watch_termination_signals(void (*end_held)(const char* why)) {
  if (g_wake_fd >= 0) return;
  g_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  g_watch_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (g_watch_fd >= 0) {
    // The signals stay the other threads'.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread(watch, end_held).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool termination_requested() { return g_requested.load(std::memory_order_relaxed); }

int termination_fd() { return g_wake_fd; }

bool take_up_termination() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_turn != Turn::Waiting) return false;
  g_turn = Turn::Saving;
  g_changed.notify_all();
  return true;
}

void termination_saved() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_turn != Turn::Saving) return;
  g_turn = Turn::Saved;
  g_changed.notify_all();
}

long long ms_since_termination() {
  const int64_t signalled_ns = g_signalled_ns.load();
  if (signalled_ns < 0) return -1;
  return ms_since(Clock::time_point(std::chrono::nanoseconds(signalled_ns)));
}

}  // namespace tavik
