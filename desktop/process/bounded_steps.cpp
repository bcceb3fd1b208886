#include "desktop/process/bounded_steps.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tavik {
namespace {

// Shared with the steps' threads, which may outlive the caller's wait.
struct Progress {
  std::mutex mutex;
  std::condition_variable changed;
  size_t running = 0;
};

}  // namespace

bool run_steps_until(std::vector<std::function<void()>> steps,
                     std::chrono::steady_clock::time_point deadline) {
  auto progress = std::make_shared<Progress>();
  bool all_started = true;
  for (std::function<void()>& step : steps) {
    {
      const std::lock_guard<std::mutex> lock(progress->mutex);
      ++progress->running;
    }
    try {
      std::thread([progress, step = std::move(step)] {
        step();
        {
          const std::lock_guard<std::mutex> lock(progress->mutex);
          --progress->running;
        }
        progress->changed.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the step is left undone rather than run here.
      const std::lock_guard<std::mutex> lock(progress->mutex);
      --progress->running;
      all_started = false;
    }
  }
  std::unique_lock<std::mutex> lock(progress->mutex);
  const bool finished =
      progress->changed.wait_until(lock, deadline, [&progress] { return progress->running == 0; });
  return finished && all_started;
}

}  // namespace tavik
