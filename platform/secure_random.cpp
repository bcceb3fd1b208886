#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/platform_services.h"

namespace sim {

uint32_t secure_random_u32() {
  uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t filled = 0;
  while (filled < sizeof value) {
    ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // A token or salt from a weaker source could be guessed.
      log_printf("sim: no secure random source (errno %d)\n", errno);
      std::abort();
    }
  }
  return value;
}

}  // namespace sim
