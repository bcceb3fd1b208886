/*
 * Counts open turns and keeps a closed flag under one mutex, so each turn is either counted before
 * closing or refused, and the count only falls afterwards.
 */
#include "platform/save_gate.h"

#include <condition_variable>
#include <mutex>

namespace sim {
namespace {

std::mutex g_gate_mutex;
std::condition_variable g_writes_done;
int g_writing = 0;
bool g_gate_closed = false;

}  // namespace

SaveTurn::SaveTurn() {
  std::lock_guard<std::mutex> lock(g_gate_mutex);
  if (g_gate_closed) return;
  ++g_writing;
  open_ = true;
}

SaveTurn::~SaveTurn() {
  if (!open_) return;
  std::lock_guard<std::mutex> lock(g_gate_mutex);
  if (--g_writing == 0) g_writes_done.notify_all();
}

SavesAtClose close_saves(std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> lock(g_gate_mutex);
  g_gate_closed = true;
  if (g_writing == 0) return SavesAtClose::None;
  // Waiting releases the mutex, which ending turns need to lower the count.
  const bool finished = g_writes_done.wait_for(lock, most, [] { return g_writing == 0; });
  return finished ? SavesAtClose::Finished : SavesAtClose::Cut;
}

}  // namespace sim
