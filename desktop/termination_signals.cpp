#include "desktop/termination_signals.h"

#include <signal.h>

#include <atomic>

namespace tavik {
namespace {

// Lock-free, so setting it from a signal handler is safe.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_signal(int) { g_requested.store(true, std::memory_order_relaxed); }

}  // namespace

void watch_termination_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool termination_requested() { return g_requested.load(std::memory_order_relaxed); }

}  // namespace tavik
