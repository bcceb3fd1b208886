#include "desktop/process/termination_signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace tavik {
namespace {

// Lock-free, so setting it from a signal handler is safe.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

int g_wake_fd = -1;

// write() is safe in a signal handler; the counter stays readable.
void on_signal(int) {
  g_requested.store(true, std::memory_order_relaxed);
  const uint64_t one = 1;
  if (g_wake_fd >= 0) static_cast<void>(::write(g_wake_fd, &one, sizeof one));
}

}  // namespace

void watch_termination_signals() {
  if (g_wake_fd < 0) g_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool termination_requested() { return g_requested.load(std::memory_order_relaxed); }

int termination_fd() { return g_wake_fd; }

}  // namespace tavik
