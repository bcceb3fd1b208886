#pragma once

#include <chrono>
#include <functional>
#include <vector>

// Steps that may block without end (a write to a stalled disk, a lock a
// held thread keeps) and must not hold their caller: each runs on a thread
// of its own, and the caller waits for them until a deadline only. A step
// still running then is left to run on; the caller is about to end the
// process, which ends it too.
namespace tavik {

// True when every step finished before the deadline.
bool run_steps_until(std::vector<std::function<void()>> steps,
                     std::chrono::steady_clock::time_point deadline);

}  // namespace tavik
