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

// The end's stretch the main thread is in, if any.
struct Stretch {
  bool running = false;
  EndStretch kind = EndStretch::Quitting;
  Clock::time_point began;
};
Stretch g_stretch;

// An end asked on another thread while a stretch ran: that stretch bounds
// it, and once it finishes, the request's own stretch runs from when it
// was asked, as the main thread may be held before it reads it.
struct Asked {
  bool waiting = false;
  EndStretch kind = EndStretch::Quitting;
  Clock::time_point at;
};
Asked g_asked_in_stretch;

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

std::string saves_said(sim::SavesAtClose saves, long long waited_ms) {
  if (saves == sim::SavesAtClose::Finished) return "a save was finishing; ";
  if (saves == sim::SavesAtClose::Cut) {
    return "a save was still finishing after " + std::to_string(waited_ms) + " ms; ";
  }
  return {};
}

// What held the end, with its own time: a save still finishing at the
// bound makes it later than the bound.
std::string why_held(Turn turn, sim::SavesAtClose saves, long long waited_ms,
                     Clock::time_point since) {
  using sim::SavesAtClose;
  // Only the main thread saves: with a save in progress, that is where it is held.
  std::string why = "the main thread is held";
  if (saves == SavesAtClose::None) {
    if (turn == Turn::Saved) why += " after saving";
    if (turn == Turn::Saving) why += " while saving";
  }
  why += "; " + saves_said(saves, waited_ms);
  if (saves == SavesAtClose::Cut) {
    why += "ending without it";
  } else if (turn == Turn::Saved) {
    why += "ending";
  } else if (turn == Turn::Waiting && saves == SavesAtClose::None) {
    why += "ending without saving";
  } else {
    why += "ending without saving more";
  }
  return why + ", " + std::to_string(ms_since(since)) + " ms after the signal";
}

std::string why_stretch_held(const Stretch& stretch, sim::SavesAtClose saves,
                             long long waited_ms) {
  const bool quitting = stretch.kind == EndStretch::Quitting;
  std::string why = quitting ? "the main thread is held while quitting; "
                             : "the main thread is held in its shutdown; ";
  why += saves_said(saves, waited_ms);
  why += saves == sim::SavesAtClose::Cut ? "ending without it" : "ending";
  return why + ", " + std::to_string(ms_since(stretch.began)) +
         (quitting ? " ms after it was asked to quit" : " ms after the shutdown began");
}

// The main thread gets no more turns, a signal's included: a save still
// finishing gets its time, and the end is the watch's from here.
template <typename Why>
void end_without_main_thread(std::unique_lock<std::mutex>& lock,
                             void (*end_held)(const char* why), Why why) {
  g_turn = Turn::Without;
  lock.unlock();
  const auto closing = Clock::now();
  const sim::SavesAtClose saves =
      sim::close_saves(std::chrono::milliseconds(kTerminationSaveFinishMs));
  end_held(why(saves, ms_since(closing)).c_str());
}

void end_held_stretch(std::unique_lock<std::mutex>& lock, void (*end_held)(const char* why)) {
  const Stretch stretch = g_stretch;
  end_without_main_thread(lock, end_held, [&](sim::SavesAtClose saves, long long waited_ms) {
    return why_stretch_held(stretch, saves, waited_ms);
  });
}

// Until a signal comes (true): a stretch of an end asked another way that
// runs past its bound is ended here meanwhile.
bool watch_stretches(void (*end_held)(const char* why)) {
  for (;;) {
    int timeout_ms = -1;
    {
      std::unique_lock<std::mutex> lock(g_mutex);
      if (g_stretch.running) {
        const auto left =
            g_stretch.began + std::chrono::milliseconds(kTerminationEndMs) - Clock::now();
        if (left <= Clock::duration::zero()) {
          end_held_stretch(lock, end_held);
          return false;
        }
        timeout_ms = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(left).count());
      }
    }
    pollfd woken{g_watch_fd, POLLIN, 0};
    if (::poll(&woken, 1, timeout_ms) > 0) {
      uint64_t count = 0;
      static_cast<void>(::read(g_watch_fd, &count, sizeof count));
    }
    // Set before the wake-up is written: a signal is never drained unseen.
    if (termination_requested()) return true;
  }
}

void watch(void (*end_held)(const char* why)) {
  block_signals_but_faults();
  if (!watch_stretches(end_held)) return;
  const auto since = Clock::time_point(std::chrono::nanoseconds(g_signalled_ns.load()));
  std::unique_lock<std::mutex> lock(g_mutex);
  const bool taken_up = g_changed.wait_until(
      lock, since + std::chrono::milliseconds(kTerminationTakeUpMs),
      [] { return g_turn != Turn::Waiting; });
  // Taken up, the main thread saves and ends on its own; whatever holds it
  // past the bound (a nested loop, a toolkit call on a stalled bus, a
  // save) is cut with the rest of the shutdown.
  if (taken_up) {
    g_changed.wait_until(lock, since + std::chrono::milliseconds(kTerminationEndMs),
                         [] { return false; });
  }
  const Turn turn = g_turn;
  end_without_main_thread(lock, end_held, [&](sim::SavesAtClose saves, long long waited_ms) {
    return why_held(turn, saves, waited_ms, since);
  });
}

// A stretch running keeps its start when of the same kind, or of any kind
// when `any_keeps`.
void begin_stretch(EndStretch stretch, bool any_keeps) {
  if (g_watch_fd < 0) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_stretch.running && any_keeps && !g_asked_in_stretch.waiting) {
      g_asked_in_stretch = {true, stretch, Clock::now()};
    }
    if (g_stretch.running && (any_keeps || g_stretch.kind == stretch)) return;
    g_stretch = {true, stretch, Clock::now()};
  }
  // The watch sets its wait by the new bound.
  const uint64_t one = 1;
  static_cast<void>(::write(g_watch_fd, &one, sizeof one));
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

void block_signals_but_faults(int own) {
  sigset_t blocked;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&blocked, fault);
  }
  if (own != 0) sigdelset(&blocked, own);
  pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
}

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

void begin_end_stretch(EndStretch stretch) { begin_stretch(stretch, false); }

void begin_end_stretch_unless_ending(EndStretch stretch) { begin_stretch(stretch, true); }

void end_stretch_finished() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_stretch.running = false;
  if (!g_asked_in_stretch.waiting) return;
  // Its bound is later than the one the watch waits for: no need to wake it.
  g_stretch = {true, g_asked_in_stretch.kind, g_asked_in_stretch.at};
  g_asked_in_stretch.waiting = false;
}

long long ms_since_termination() {
  const int64_t signalled_ns = g_signalled_ns.load();
  if (signalled_ns < 0) return -1;
  return ms_since(Clock::time_point(std::chrono::nanoseconds(signalled_ns)));
}

}  // namespace tavik
