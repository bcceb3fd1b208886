// A page's saves while a local process crowds the running program's web
// server, as the end-to-end run drives it:
//   single  512 connections that each send one whole save (of the
//           brightness) and open again once the server has answered;
//   body    512 connections that each send a save's head and a byte of its
//           body now and then, opened again when the server ends them, and
//           200 new ones a second doing the same.
// Meanwhile SAVES (at most 59) saves of the volume, one after the other,
// each sending its head and half its body, then after PAUSE_MS the rest.
// After each answer the settings file is read: a 200 must be on the disk, a busy
// answer that came before the main thread's 8 s were up must not be.
// Under the whole saves each save is answered. Under the trickling bodies
// every slot is in its first second and the oldest goes for each newcomer,
// faster than a page pauses, so a save may be closed unanswered.
// Prints one line per save and a tally; exits 1 when a save under the
// whole saves went unanswered or the disk disagrees with an answer.
//   save_flood PORT SETTINGS_FILE single|body SAVES PAUSE_MS

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "bench/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

constexpr int kCrowd = 512;
constexpr int kNewPerSecond = 200;
constexpr auto kByteEvery = Millis(1000);
constexpr long kEndsInPlace = 64;  // the crowd is at the cap and turning over
constexpr auto kInPlaceLimit = std::chrono::seconds(60);
constexpr int kPatienceS = 20;
// A busy answer before this came from giving way, so its save never ran.
constexpr auto kBeforeTheMainThreadsTime = Millis(7500);

std::string g_host;
int g_port = 0;

// A save's own connection, which gives up after the patience.
int connect_for_a_save() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval patience{kPatienceS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  if (connect_to_loopback(fd, g_port) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string save(const std::string& body, bool close, size_t length = 0) {
  return "PUT /api/settings HTTP/1.1\r\nHost: " + g_host +
         "\r\nContent-Length: " + std::to_string(length != 0 ? length : body.size()) + "\r\n" +
         (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

// The volume the settings file holds; -1 when it cannot be read.
int stored_volume(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch match;
  std::string document = text.str();
  if (!std::regex_search(document, match, std::regex("\"volume\": *([0-9]+)"))) return -1;
  return std::atoi(match[1].str().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: save_flood PORT SETTINGS_FILE single|body SAVES PAUSE_MS\n");
    return 2;
  }
  raise_descriptor_limit();
  g_port = std::atoi(argv[1]);
  g_host = "127.0.0.1:" + std::to_string(g_port);
  const std::string settings_file = argv[2];
  const std::string shape = argv[3];
  const int saves = std::atoi(argv[4]);
  const Millis pause(std::atoi(argv[5]));

  const bool bodies = shape == "body";
  const std::string opener = bodies ? save("{", false, 1000) : save(R"({"brightness":50})", true);
  std::atomic<bool> running{true};
  std::atomic<long> ended{0};
  std::thread crowd_thread([&] {
    Crowd crowd(g_port, opener);
    Crowd newcomers(g_port, opener);
    for (int i = 0; i < kCrowd; ++i) crowd.open(true);
    Trickle trickle(crowd, newcomers, kByteEvery, kNewPerSecond);
    while (running) {
      crowd.step(Millis(1));
      ended = crowd.ended();
      if (bodies) trickle.step();
    }
  });
  auto in_place_by = Clock::now() + kInPlaceLimit;
  while (ended < kEndsInPlace && Clock::now() < in_place_by) std::this_thread::sleep_for(Millis(10));
  if (ended < kEndsInPlace) {
    std::printf("the crowd never turned over (%ld ended)\n", ended.load());
    running = false;
    crowd_thread.join();
    return 1;
  }

  // Volumes from 41 to 100 that differ from the one stored now and from
  // each other, so the disk tells which save it holds.
  const int first = stored_volume(settings_file) + 1;
  auto volume_of = [first](int i) { return 41 + ((first - 41 + i) % 60 + 60) % 60; };
  int saved = 0;
  int busy = 0;
  int unanswered = 0;
  int wrong = 0;
  for (int i = 0; i < saves; ++i) {
    const int volume = volume_of(i);
    const std::string body = "{\"volume\":" + std::to_string(volume) + "}";
    const std::string text = save(body, false);
    const size_t split = text.size() - body.size() / 2;
    int fd = connect_for_a_save();
    std::string answer;
    auto whole_at = Clock::now();
    if (fd >= 0 && send_all(fd, text.substr(0, split))) {
      std::this_thread::sleep_for(pause);  // the page's own pace
      whole_at = Clock::now();
      if (send_all(fd, text.substr(split))) answer = read_answer(fd);
    }
    auto took = std::chrono::duration_cast<Millis>(Clock::now() - whole_at);
    if (fd >= 0) ::close(fd);
    const int stored = stored_volume(settings_file);
    const char* verdict = "ok";
    if (answer.rfind("HTTP/1.1 200", 0) == 0) {
      ++saved;
      if (stored != volume) verdict = "WRONG: answered 200, not on the disk";
    } else if (answer.rfind("HTTP/1.1 503", 0) == 0) {
      ++busy;
      if (answer.find("{\"error\":\"busy\"}") == std::string::npos) verdict = "WRONG: busy without its body";
      if (took < kBeforeTheMainThreadsTime && stored == volume) verdict = "WRONG: busy, yet applied";
    } else {
      ++unanswered;
      verdict = bodies ? "closed, not applied" : "WRONG: no answer";
      if (bodies && stored == volume) verdict = "WRONG: closed, yet applied";
    }
    wrong += verdict[0] == 'W';
    std::printf("save %d: %.12s after %lld ms, stored volume %d: %s\n", i + 1,
                answer.empty() ? "nothing" : answer.c_str(), static_cast<long long>(took.count()),
                stored, verdict);
  }
  running = false;
  crowd_thread.join();
  std::printf("saved %d, busy %d, unanswered %d of %d\n", saved, busy, unanswered, saves);
  return wrong == 0 ? 0 : 1;
}
