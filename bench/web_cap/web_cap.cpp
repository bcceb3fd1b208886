// The running program's web server at its connection cap, one shape per
// run, for SECONDS:
//   hold N [P]   P processes (default 1) holding N connections each that
//                send nothing, opened again when the server ends them;
//   get N        N connections that each send 20 GETs of "/api/info" at
//                once and never read, opened again when the server ends them;
//   put N        the same with 20 PUTs of "/api/settings" (N beyond the
//                server's 512 wait in its backlog);
//   reset N      the same with 20 POSTs of "/api/memory/reset";
//   body N       N connections that each send a save's head and then its
//                body a byte every 4 s, opened again when the server ends
//                them, and 200 new ones a second doing the same;
//   reconnect N  N connections that each send a save's head and then its
//                body a byte every 0.1 s, each replaced the moment the
//                server ends it;
//   single N     N connections that each send one whole save (of another
//                setting than the volume) and open again once the server
//                has answered and closed;
//   byte N       N connections that each send one byte and then nothing,
//                opened again when the server ends them;
//   close99 N    N connections that each send one byte and close themselves
//                99 ms after connecting, then open again;
//   none         nobody else.
// Meanwhile a page loads every 0.5 s in two ways side by side: GET "/" and
// then GET "/api/settings" each on a fresh connection, and as a browser
// loads it, the second on the connection kept alive for the first (sent
// again on a new one when the server let that go). Prints, for each way,
// how many loads got both answers and the loads' p50 and p90 (of those
// loaded), how many kept-alive connections were let go before the second
// request, how many of the crowd's connections the server ended a second
// and the shortest time one lived.
//   web_cap PORT SHAPE N SECONDS [P]
//
//   save         511 connections send a byte of a head every 0.1 s (opened
//                again when the server ends them) and 50 new ones come each
//                second, doing the same; meanwhile SAVES saves of
//                "/api/settings" each send their body in two parts PAUSE_MS
//                apart, one after the other. Prints how many were answered
//                200 with their value, and whether the last one is what a
//                later GET reads.
//   web_cap PORT save PAUSE_MS SAVES
//
//   split        while SHAPE runs with N connections (as above), SAVES saves
//                of the volume, one after the other, each sending its head
//                and half its body, then after PAUSE_MS the rest, and after
//                each a page's GET whose request line comes PAUSE_MS before
//                the rest of its head. Prints how many saves were answered
//                200 with their value (and of those, how many were on the
//                disk right after, when QUILLOP_SETTINGS_FILE names the
//                program's settings file), 503 busy, with something else,
//                or closed without an answer, whether the volume stored at
//                the end is the last one answered 200, and how many pages
//                were answered 200.
//   web_cap PORT split SHAPE N PAUSE_MS SAVES

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

constexpr int kPipelined = 20;
constexpr auto kPageInterval = Millis(500);
constexpr int kPatienceS = 10;  // a page or a save waits this long
constexpr int kTricklers = 511;
constexpr auto kTrickleInterval = Millis(100);
constexpr int kNewPerSecond = 50;
constexpr auto kBetweenSaves = Millis(1000);
constexpr auto kSettleTime = Millis(1500);  // the attack is in place
constexpr auto kBodyByteInterval = Millis(4000);
constexpr int kBodyNewPerSecond = 200;
constexpr auto kReconnectByteInterval = Millis(100);
constexpr auto kGivesUpAfter = Millis(99);

std::string g_host;

std::string request(const char* method, const char* path, const std::string& body,
                    bool close = false) {
  std::string text = std::string(method) + " " + path + " HTTP/1.1\r\nHost: " + g_host + "\r\n";
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (close) text += "Connection: close\r\n";
  return text + "\r\n" + body;
}

std::string opener_of(const std::string& shape) {
  if (shape == "byte" || shape == "close99") return "P";
  // A save's head and the first byte of a body that never ends in time.
  if (shape == "body" || shape == "reconnect") {
    return "PUT /api/settings HTTP/1.1\r\nHost: " + g_host + "\r\nContent-Length: 1000\r\n\r\n{";
  }
  // The server closes after answering, and the crowd opens again.
  if (shape == "single") return request("PUT", "/api/settings", R"({"brightness":50})", true);
  std::string one;
  if (shape == "get") one = request("GET", "/api/info", "");
  if (shape == "put") one = request("PUT", "/api/settings", R"({"volume":40})");
  if (shape == "reset") one = request("POST", "/api/memory/reset", "");
  std::string all;
  for (int i = 0; i < kPipelined; ++i) all += one;
  return all;
}

// What a crowd did: how many of its connections the server ended, and the
// shortest time one lived.
struct CrowdTally {
  long ended = 0;
  Millis shortest_life = Millis::max();
};

// Runs the crowd of `shape` until `end` or until `running` is false.
CrowdTally run_crowd(int port, const std::string& shape, int count, Clock::time_point end,
                     const std::atomic<bool>& running) {
  Crowd crowd(port, opener_of(shape));
  for (int i = 0; i < count; ++i) crowd.open(true);
  Crowd newcomers(port, opener_of(shape));
  const bool reconnects = shape == "reconnect";
  const bool trickles = shape == "body" || reconnects;
  const bool gives_up = shape == "close99";
  Trickle trickle(crowd, newcomers, reconnects ? kReconnectByteInterval : kBodyByteInterval,
                  reconnects ? 0 : kBodyNewPerSecond);
  while (running && Clock::now() < end) {
    crowd.step(Millis(trickles || gives_up ? 1 : 50));
    if (trickles) trickle.step();
    if (gives_up) crowd.end_older_than(kGivesUpAfter);
  }
  return {crowd.ended(), crowd.shortest_life()};
}

// The crowd's part of a line.
std::string tally_text(const CrowdTally& tally, double seconds) {
  char text[96];
  if (tally.ended == 0) return "crowd ended none";
  std::snprintf(text, sizeof text, "crowd ended %.0f/s, shortest lived %lld ms",
                static_cast<double>(tally.ended) / seconds,
                static_cast<long long>(tally.shortest_life.count()));
  return text;
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1))];
}


bool answered_200(const std::string& answer) { return answer.rfind("HTTP/1.1 200", 0) == 0; }

// A page as a browser loads it: GET "/", then GET "/api/settings" on the
// same connection; when the server let it go in between, the second goes
// again on a new one, as a browser does. True when both were answered 200;
// `let_go` tells whether the second needed a new connection.
bool browser_load(int port, bool& let_go) {
  let_go = false;
  int fd = connect_patient(port, kPatienceS);
  if (fd < 0) return false;
  const bool page = send_all(fd, request("GET", "/", "")) && answered_200(read_answer(fd));
  const std::string settings = request("GET", "/api/settings", "");
  bool loaded = page && send_all(fd, settings) && answered_200(read_answer(fd));
  ::close(fd);
  if (!page || loaded) return loaded;
  let_go = true;
  fd = connect_patient(port, kPatienceS);
  if (fd < 0) return false;
  loaded = send_all(fd, settings) && answered_200(read_answer(fd));
  ::close(fd);
  return loaded;
}

httplib::Result fresh_get(int port, const char* path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(kPatienceS);
  client.set_read_timeout(kPatienceS);
  return client.Get(path, httplib::Headers{{"Host", g_host}});
}

int run_pages(int port, const std::string& shape, int count, int seconds, int processes) {
  auto end = Clock::now() + std::chrono::seconds(seconds) + kSettleTime;
  const std::atomic<bool> running{true};
  std::vector<pid_t> children;
  for (int p = 1; p < processes; ++p) {
    pid_t child = ::fork();
    if (child == 0) {
      run_crowd(port, shape, count, end, running);
      std::_Exit(0);
    }
    children.push_back(child);
  }
  CrowdTally tally;
  auto crowd_began = Clock::now();
  std::thread crowd;
  if (shape != "none") {
    crowd = std::thread([&] { tally = run_crowd(port, shape, count, end, running); });
  }
  std::this_thread::sleep_for(kSettleTime);

  std::mutex mutex;
  std::vector<double> loaded_ms;
  std::vector<double> browser_ms;
  int let_go = 0;
  std::vector<std::thread> pages;
  const int tries = static_cast<int>(std::chrono::seconds(seconds) / kPageInterval);
  auto first = Clock::now();
  for (int i = 0; i < tries; ++i) {
    std::this_thread::sleep_until(first + i * kPageInterval);
    pages.emplace_back([&] {
      auto began = Clock::now();
      auto page = fresh_get(port, "/");
      if (!page || page->status != 200) return;
      auto settings = fresh_get(port, "/api/settings");
      std::chrono::duration<double, std::milli> took = Clock::now() - began;
      if (!settings || settings->status != 200) return;
      std::lock_guard lock(mutex);
      loaded_ms.push_back(took.count());
    });
    pages.emplace_back([&] {
      auto began = Clock::now();
      bool went = false;
      const bool loaded = browser_load(port, went);
      std::chrono::duration<double, std::milli> took = Clock::now() - began;
      std::lock_guard lock(mutex);
      let_go += went;
      if (loaded) browser_ms.push_back(took.count());
    });
  }
  for (std::thread& page : pages) page.join();
  if (crowd.joinable()) crowd.join();
  for (pid_t child : children) ::waitpid(child, nullptr, 0);
  std::chrono::duration<double> crowd_time = Clock::now() - crowd_began;
  std::sort(loaded_ms.begin(), loaded_ms.end());
  std::sort(browser_ms.begin(), browser_ms.end());
  std::printf("%s %dx%d: fresh loaded %zu of %d, p50 %.0f ms, p90 %.0f ms; kept-alive loaded %zu "
              "of %d, p50 %.0f ms, p90 %.0f ms, %d let go between; %s\n",
              shape.c_str(), processes, count, loaded_ms.size(), tries, percentile(loaded_ms, 0.5),
              percentile(loaded_ms, 0.9), browser_ms.size(), tries, percentile(browser_ms, 0.5),
              percentile(browser_ms, 0.9), let_go, tally_text(tally, crowd_time.count()).c_str());
  return 0;
}

enum class Outcome { Saved, Busy, Other, Unanswered };

// The save's head and half its body, the pause, the rest, as a page on a
// kept-alive connection sends it.
Outcome split_save(int port, int volume, Millis pause) {
  int fd = connect_patient(port, kPatienceS);
  if (fd < 0) return Outcome::Unanswered;
  std::string body = "{\"volume\":" + std::to_string(volume) + "}";
  std::string text = request("PUT", "/api/settings", body);
  const size_t split = text.size() - body.size() / 2;
  bool sent = send_all(fd, text.substr(0, split));
  std::this_thread::sleep_for(pause);
  sent = sent && send_all(fd, text.substr(split));
  std::string answer = sent ? read_answer(fd) : "";
  ::close(fd);
  if (answer.rfind("HTTP/1.1 200", 0) == 0 &&
      answer.find("\"volume\": " + std::to_string(volume)) != std::string::npos) {
    return Outcome::Saved;
  }
  if (answer.rfind("HTTP/1.1 503", 0) == 0) return Outcome::Busy;
  return answer.empty() ? Outcome::Unanswered : Outcome::Other;
}

int run_saves(int port, Millis pause, int saves) {
  std::atomic<bool> running{true};
  std::thread attack([&] {
    Crowd tricklers(port, "");
    Crowd newcomers(port, "");
    for (int i = 0; i < kTricklers; ++i) tricklers.open(true);
    const std::string head = request("GET", "/api/info", "").substr(0, 24) + "X-Slow: ";
    size_t at = 0;
    auto next_trickle = Clock::now();
    auto next_new = Clock::now();
    while (running) {
      tricklers.step(Millis(1));
      newcomers.step(Millis(0));
      auto now = Clock::now();
      if (now >= next_trickle) {
        char byte = at < head.size() ? head[at] : 'a';
        ++at;
        tricklers.trickle(byte);
        newcomers.trickle(byte);
        next_trickle += kTrickleInterval;
      }
      if (now >= next_new) {
        newcomers.open(false);
        next_new += Millis(1000 / kNewPerSecond);
      }
    }
  });
  std::this_thread::sleep_for(kSettleTime);
  int applied = 0;
  int volume = 0;
  for (int i = 0; i < saves; ++i) {
    volume = 41 + (static_cast<int>(::getpid()) + i) % 50;  // never the default 40
    applied += split_save(port, volume, pause) == Outcome::Saved;
    std::this_thread::sleep_for(kBetweenSaves);
  }
  running = false;
  attack.join();
  auto settings = fresh_get(port, "/api/settings");
  bool kept = settings && settings->status == 200 &&
              settings->body.find("\"volume\": " + std::to_string(volume)) != std::string::npos;
  std::printf("save pause %lld ms: applied %d of %d, last value %s\n",
              static_cast<long long>(pause.count()), applied, saves, kept ? "kept" : "lost");
  return 0;
}

// The volume in the settings file `path`; -1 when it cannot be read.
int stored_volume(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return -1;
  char text[65536];
  size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  const char* at = std::strstr(text, "\"volume\":");
  return at == nullptr ? -1 : std::atoi(at + 9 + std::strspn(at + 9, " "));
}

// A page's GET on a fresh connection, its request line PAUSE before the
// rest of its head; true when answered 200.
bool split_page(int port, Millis pause) {
  int fd = connect_patient(port, kPatienceS);
  if (fd < 0) return false;
  const std::string text = request("GET", "/api/info", "", true);
  const size_t line_end = text.find("\r\n") + 2;
  bool sent = send_all(fd, text.substr(0, line_end));
  std::this_thread::sleep_for(pause);
  sent = sent && send_all(fd, text.substr(line_end));
  std::string answer = sent ? read_answer(fd) : "";
  ::close(fd);
  return answer.rfind("HTTP/1.1 200", 0) == 0;
}

int run_split(int port, const std::string& shape, int count, Millis pause, int saves) {
  const char* settings_file = std::getenv("QUILLOP_SETTINGS_FILE");
  std::atomic<bool> running{true};
  CrowdTally tally;
  auto crowd_began = Clock::now();
  std::thread crowd([&] {
    // Long enough for every save; it ends with them.
    tally = run_crowd(port, shape, count, Clock::now() + std::chrono::hours(1), running);
  });
  std::this_thread::sleep_for(kSettleTime);
  int outcomes[4] = {};
  int on_disk = 0;
  int pages = 0;
  int last_saved = -1;
  for (int i = 0; i < saves; ++i) {
    int volume = 41 + (static_cast<int>(::getpid()) + i) % 50;  // never the default 40
    Outcome outcome = split_save(port, volume, pause);
    ++outcomes[static_cast<int>(outcome)];
    if (outcome == Outcome::Saved) last_saved = volume;
    if (outcome == Outcome::Saved && settings_file != nullptr) {
      on_disk += stored_volume(settings_file) == volume;
    }
    pages += split_page(port, pause);
  }
  running = false;
  crowd.join();
  std::chrono::duration<double> crowd_time = Clock::now() - crowd_began;
  auto settings = fresh_get(port, "/api/settings");
  bool kept = last_saved < 0 || (settings && settings->status == 200 &&
                                 settings->body.find("\"volume\": " + std::to_string(last_saved)) !=
                                     std::string::npos);
  std::string disk = settings_file != nullptr ? " (" + std::to_string(on_disk) + " on disk)" : "";
  std::printf("split %lld ms under %s %d: saved %d%s, busy %d, other %d, unanswered %d of %d, "
              "last saved value %s; pages %d of %d; %s\n",
              static_cast<long long>(pause.count()), shape.c_str(), count, outcomes[0],
              disk.c_str(), outcomes[1], outcomes[2], outcomes[3], saves, kept ? "kept" : "lost",
              pages, saves, tally_text(tally, crowd_time.count()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: web_cap PORT hold|get|put|reset|body|reconnect|single|byte|close99|none N SECONDS "
                 "[P]\n"
                 "       web_cap PORT save PAUSE_MS SAVES\n"
                 "       web_cap PORT split SHAPE N PAUSE_MS SAVES\n");
    return 2;
  }
  raise_descriptor_limit();
  int port = std::atoi(argv[1]);
  g_host = "127.0.0.1:" + std::to_string(port);
  std::string shape = argv[2];
  if (shape == "split" && argc > 6) {
    return run_split(port, argv[3], std::atoi(argv[4]), Millis(std::atoi(argv[5])),
                     std::atoi(argv[6]));
  }
  if (shape == "save") return run_saves(port, Millis(std::atoi(argv[3])), std::atoi(argv[4]));
  return run_pages(port, shape, std::atoi(argv[3]), std::atoi(argv[4]),
                   argc > 5 ? std::atoi(argv[5]) : 1);
}
