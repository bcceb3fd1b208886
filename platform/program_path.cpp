#include "platform/program_path.h"

#include <unistd.h>

namespace sim {
namespace {

constexpr size_t kMaxProgramPathBytes = 4096;

}  // namespace

std::string program_path() {
  char buffer[kMaxProgramPathBytes];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // A full buffer may hold a cut path.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace sim
