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

bool close_saves() {
  std::unique_lock<std::mutex> lock(g_gate_mutex);
  g_gate_closed = true;
  const bool finishing = g_writing > 0;
  g_writes_done.wait(lock, [] { return g_writing == 0; });
  return finishing;
}

}  // namespace sim
