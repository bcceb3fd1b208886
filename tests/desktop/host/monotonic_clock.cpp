// The system's monotonic clock (CLOCK_MONOTONIC), for the runs' stamps: the
// program's test state says where its own clock stands on it.
//   monotonic_clock                prints the clock now, in ns
//   monotonic_clock until NS MS    returns once MS ms have passed since NS
// Small and without the sanitizers, so that a stamp taken just before a
// cause is not early by a start-up of its own.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr long long kNanosPerSecond = 1000000000LL;

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    std::printf("%lld\n", now_ns());
    return 0;
  }
  if (argc != 4 || std::strcmp(argv[1], "until") != 0) {
    std::fprintf(stderr, "usage: monotonic_clock [until NS MS]\n");
    return 2;
  }
  const long long at = std::strtoll(argv[2], nullptr, 10) + std::strtoll(argv[3], nullptr, 10) * 1000000LL;
  timespec when{static_cast<time_t>(at / kNanosPerSecond), static_cast<long>(at % kNanosPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
  return 0;
}
