#pragma once

#include <unistd.h>

#include <cstring>

// A child that the watch ends, as it ends the program: it says why on a
// pipe and ends with 0.
namespace tavik {

inline int g_why_fd = -1;

inline void end_held(const char* why) {
  static_cast<void>(::write(g_why_fd, why, std::strlen(why)));
  ::_exit(0);
}

// Unless a save is still finishing, a held end comes within this of its
// cause, the watch's own steps included.
inline constexpr long long kWholeEndMs = 3000;

}  // namespace tavik
