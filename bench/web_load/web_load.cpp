// Load on the running program's web server: CLIENTS parallel keep-alive
// clients ask GET "/api/info" for SECONDS, while one more client asks GET
// "/test/state" one request after the other and SLOW connections send a
// request's head one byte every two seconds (opened again when the server
// ends them). Prints requests per second, the 50th and 99th percentile and
// the longest latency of the load, and the longest round trip of the
// probe: the longest the main loop kept a request waiting, an upper bound
// of its longest tick under the load.
//   web_load PORT [CLIENTS [SECONDS [SLOW]]]

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTrickleInterval = std::chrono::seconds(2);
constexpr int kPatienceS = 60;  // a client waits this long before it counts a failure

int open_slow(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (connect_to_loopback(fd, port) != 0) {
    ::close(fd);
    return -1;
  }
  ::send(fd, "G", 1, MSG_NOSIGNAL);
  return fd;
}

// Keeps `count` connections open that each send one byte of a request's
// head every interval, until `end`.
void run_slow(int port, int count, const Clock::time_point end) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) fds.push_back(open_slow(port));
  while (Clock::now() < end) {
    std::this_thread::sleep_until(std::min(end, Clock::now() + kTrickleInterval));
    for (int& fd : fds) {
      pollfd entry{fd, POLLIN, 0};
      bool ended = fd < 0 || ::poll(&entry, 1, 0) != 0 || ::send(fd, "E", 1, MSG_NOSIGNAL) != 1;
      if (!ended) continue;
      if (fd >= 0) ::close(fd);
      fd = open_slow(port);
    }
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

struct Tally {
  std::vector<double> latencies_ms;
  uint64_t failures = 0;
};

void run_client(int port, const char* path, const Clock::time_point end, Tally& tally) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_connection_timeout(kPatienceS);
  client.set_read_timeout(kPatienceS);
  httplib::Headers headers{{"Host", "127.0.0.1:" + std::to_string(port)}};
  while (Clock::now() < end) {
    auto began = Clock::now();
    auto result = client.Get(path, headers);
    std::chrono::duration<double, std::milli> took = Clock::now() - began;
    if (result && result->status == 200) {
      tally.latencies_ms.push_back(took.count());
    } else {
      ++tally.failures;
    }
  }
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t at = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: web_load PORT [CLIENTS [SECONDS [SLOW]]]\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  int clients = argc > 2 ? std::atoi(argv[2]) : 32;
  int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
  int slow = argc > 4 ? std::atoi(argv[4]) : 0;
  std::thread slow_thread([&] { run_slow(port, slow, Clock::now() + std::chrono::seconds(seconds + 2)); });
  // The slow connections settle in before the clocks start.
  std::this_thread::sleep_for(std::chrono::seconds(slow > 0 ? 1 : 0));
  auto end = Clock::now() + std::chrono::seconds(seconds);

  std::vector<Tally> tallies(static_cast<size_t>(clients));
  Tally probe;
  std::vector<std::thread> threads;
  for (Tally& tally : tallies) {
    threads.emplace_back([&, port] { run_client(port, "/api/info", end, tally); });
  }
  threads.emplace_back([&, port] { run_client(port, "/test/state", end, probe); });
  for (std::thread& thread : threads) thread.join();
  slow_thread.join();

  std::vector<double> all;
  uint64_t failures = 0;
  for (const Tally& tally : tallies) {
    all.insert(all.end(), tally.latencies_ms.begin(), tally.latencies_ms.end());
    failures += tally.failures;
  }
  std::sort(all.begin(), all.end());
  double probe_max = probe.latencies_ms.empty()
                         ? 0
                         : *std::max_element(probe.latencies_ms.begin(), probe.latencies_ms.end());
  std::printf("clients %d, slow connections %d, %d s: %.0f requests/s, %llu failed\n", clients,
              slow, seconds,
              static_cast<double>(all.size()) / seconds, static_cast<unsigned long long>(failures));
  std::printf("latency ms: p50 %.3f, p99 %.3f, max %.3f\n", percentile(all, 0.50),
              percentile(all, 0.99), all.empty() ? 0.0 : all.back());
  std::printf("main loop: longest probe round trip %.3f ms over %zu probes (%llu failed)\n",
              probe_max, probe.latencies_ms.size(),
              static_cast<unsigned long long>(probe.failures));
  return 0;
}
