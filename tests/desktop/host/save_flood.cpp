// A page's saves while a local process crowds the running program's web
// server, as the end-to-end run drives it:
//   single     512 connections that each send one whole save (of the
//              brightness) and open again once the server has answered;
//   body       512 connections that each send a save's head and a byte of
//              its body every second, opened again when the server ends
//              them, and 200 new ones a second doing the same;
//   reconnect  520 connections that each send a save's head and a byte of
//              its body every 100 ms, each replaced the moment the server
//              ends it;
//   first      as reconnect, but the crowd comes anew for each save, once
//              the save's head and the first half of its body are sent.
// Meanwhile SAVES (at most 59) saves of the volume, one after the other,
// each sending its head and half its body, then after PAUSE_MS the rest,
// and after each (but with `first`) a page's GET whose request line comes
// PAUSE_MS before the rest of its head, which must be answered 200. Behind
// a crowd of whole saves a page waits for the main thread to answer the
// saves ahead of it, which a busy machine may not do within the 8 s after
// which any request is answered busy: there, a page answered busy no
// sooner waited its turn (how long the turn takes is bench/web_cap.sh's).
// Whatever its answer, a page is never put behind later saves: no crowd
// save whose connection opened more than the slack after the page was
// whole is answered more than the slack before it.
// A save whose pause, as measured from before its connect to after its
// last byte, grew to 100 ms or more on a busy machine may be cut instead,
// cleanly: busy or unanswered, and not applied.
// After each answer the settings file is read: a 200 must be on the disk, a
// busy answer that came before the main thread's 8 s were up must not be.
// Whatever the crowd, each save is answered: a save begun keeps its slot
// for a moment longer than a page pauses.
// Prints one line per save and a tally; exits 1 when a save went
// unanswered, the disk disagrees with an answer, or the server ended a
// connection of a trickling crowd within 100 ms of its opening.
//   save_flood PORT SETTINGS_FILE single|body|reconnect SAVES PAUSE_MS

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Each shape's crowd: how many reopen when ended, how often each gets a
// byte of its body, and how many newcomers come each second.
struct Shape {
  const char* name;
  int crowd;
  Millis byte_every;
  int new_per_second;
  bool bodies;
  bool after_first_byte;  // the crowd comes once each save has begun
};
constexpr Shape kShapes[] = {
    {"single", 512, Millis(1000), 0, false, false},
    {"body", 512, Millis(1000), 200, true, false},
    {"reconnect", 520, Millis(100), 0, true, false},
    {"first", 520, Millis(100), 0, true, true},
};
constexpr long kFloorMs = 100;
constexpr long kEndsInPlace = 64;  // the crowd is at the cap and turning over
constexpr auto kInPlaceLimit = std::chrono::seconds(60);
constexpr int kPatienceS = 20;
// A busy answer before this came from giving way, so its save never ran.
constexpr auto kBeforeTheMainThreadsTime = Millis(7500);
// The run's slack: how late a loaded machine may see or do a thing.
constexpr auto kSlack = Millis(500);

std::string g_host;
int g_port = 0;

// A save's or a page's own connection, which gives up after the patience.
int connect_for_a_save() { return connect_patient(g_port, kPatienceS); }

std::string save(const std::string& body, bool close, size_t length = 0) {
  return "PUT /api/settings HTTP/1.1\r\nHost: " + g_host +
         "\r\nContent-Length: " + std::to_string(length != 0 ? length : body.size()) + "\r\n" +
         (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

// Sends `text` on a connection of its own up to `split`, calls `begun`,
// sends the rest `pause` after the connect, and gives the answer; `took` is
// the time from the last byte sent to the answer, `span` from before the
// connect to after the last byte.
std::string split_exchange(const std::string& text, size_t split, Millis pause, Millis& took,
                           Millis& span, const std::function<void()>& begun = [] {},
                           const std::function<void()>& whole = [] {}) {
  const auto began = Clock::now();
  int fd = connect_for_a_save();
  std::string answer;
  auto whole_at = Clock::now();
  if (fd >= 0 && send_all(fd, text.substr(0, split))) {
    begun();
    std::this_thread::sleep_until(began + pause);  // the page's own pace
    const bool sent = send_all(fd, text.substr(split));
    whole_at = Clock::now();
    whole();
    if (sent) answer = read_answer(fd);
  }
  span = std::chrono::duration_cast<Millis>(whole_at - began);
  took = std::chrono::duration_cast<Millis>(Clock::now() - whole_at);
  if (fd >= 0) ::close(fd);
  return answer;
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
    std::fprintf(stderr,
                 "usage: save_flood PORT SETTINGS_FILE single|body|reconnect|first SAVES PAUSE_MS\n");
    return 2;
  }
  const Shape* shape = nullptr;
  for (const Shape& known : kShapes) {
    if (std::string(argv[3]) == known.name) shape = &known;
  }
  if (shape == nullptr) {
    std::fprintf(stderr, "save_flood: no shape %s\n", argv[3]);
    return 2;
  }
  raise_descriptor_limit();
  g_port = std::atoi(argv[1]);
  g_host = "127.0.0.1:" + std::to_string(g_port);
  const std::string settings_file = argv[2];
  const int saves = std::atoi(argv[4]);
  const Millis pause(std::atoi(argv[5]));

  const std::string opener =
      shape->bodies ? save("{", false, 1000) : save(R"({"brightness":50})", true);
  std::atomic<bool> running{true};
  std::atomic<long> ended{0};
  std::atomic<long> shortest_life_ms{Millis::max().count()};
  // The crowd's saves answered, read once its thread has ended.
  std::vector<Crowd::End> crowd_answers;
  auto run_crowd = [&] {
    Crowd crowd(g_port, opener);
    Crowd newcomers(g_port, opener);
    crowd.keep_ends();
    newcomers.keep_ends();
    for (int i = 0; i < shape->crowd; ++i) crowd.open(true);
    Trickle trickle(crowd, newcomers, shape->byte_every, shape->new_per_second);
    const long ended_before = ended;
    while (running) {
      crowd.step(Millis(1));
      ended = ended_before + crowd.ended();
      shortest_life_ms = std::min<long>(shortest_life_ms, crowd.shortest_life().count());
      if (shape->bodies) trickle.step();
      for (Crowd* one : {&crowd, &newcomers}) {
        for (const Crowd::End& end : one->take_ends()) {
          if (end.answered) crowd_answers.push_back(end);
        }
      }
    }
  };
  std::unique_ptr<std::thread> crowd_thread;
  if (!shape->after_first_byte) {
    crowd_thread = std::make_unique<std::thread>(run_crowd);
    auto in_place_by = Clock::now() + kInPlaceLimit;
    while (ended < kEndsInPlace && Clock::now() < in_place_by) {
      std::this_thread::sleep_for(Millis(10));
    }
    if (ended < kEndsInPlace) {
      std::printf("the crowd never turned over (%ld ended)\n", ended.load());
      running = false;
      crowd_thread->join();
      return 1;
    }
  }

  // Volumes from 41 to 100 that differ from the one stored now and from
  // each other, so the disk tells which save it holds.
  const int first = stored_volume(settings_file) + 1;
  auto volume_of = [first](int i) { return 41 + ((first - 41 + i) % 60 + 60) % 60; };
  int saved = 0;
  int busy = 0;
  int unanswered = 0;
  int pages = 0;
  int busy_pages = 0;
  int wrong = 0;
  // Each page, judged once the crowd has ended and every answer it had is
  // seen.
  struct Page {
    int number;
    std::string answer;
    Millis took;
    Clock::time_point whole_at = Clock::now();  // a connect that failed sends nothing
  };
  std::vector<Page> page_answers;
  for (int i = 0; i < saves; ++i) {
    const int volume = volume_of(i);
    const std::string body = "{\"volume\":" + std::to_string(volume) + "}";
    const std::string text = save(body, false);
    Millis took;
    Millis span;
    auto crowd_comes = [&] {
      if (shape->after_first_byte) {
        running = true;
        crowd_thread = std::make_unique<std::thread>(run_crowd);
      }
    };
    const std::string answer =
        split_exchange(text, text.size() - body.size() / 2, pause, took, span, crowd_comes);
    if (shape->after_first_byte && crowd_thread) {
      running = false;
      crowd_thread->join();
      crowd_thread.reset();
    }
    const int stored = stored_volume(settings_file);
    // Within the floor a save is kept; past it, on a busy machine, it may be
    // cut, but cleanly.
    const bool may_be_cut = !shape->after_first_byte || span >= Millis(kFloorMs);
    const char* verdict = "ok";
    if (answer.rfind("HTTP/1.1 200", 0) == 0) {
      ++saved;
      if (stored != volume) verdict = "WRONG: answered 200, not on the disk";
    } else if (answer.rfind("HTTP/1.1 503", 0) == 0) {
      ++busy;
      if (answer.find("{\"error\":\"busy\"}") == std::string::npos) verdict = "WRONG: busy without its body";
      if (took < kBeforeTheMainThreadsTime && stored == volume) verdict = "WRONG: busy, yet applied";
      if (!may_be_cut) verdict = "WRONG: busy within its floor";
    } else {
      ++unanswered;
      verdict = stored == volume ? "WRONG: no answer, yet applied" : "WRONG: no answer";
      if (shape->after_first_byte && may_be_cut && stored != volume) verdict = "ok: cut";
    }
    wrong += verdict[0] == 'W';
    std::printf("save %d: %.12s after %lld ms, paused %lld ms, stored volume %d: %s\n", i + 1,
                answer.empty() ? "nothing" : answer.c_str(), static_cast<long long>(took.count()),
                static_cast<long long>(span.count()), stored, verdict);
    if (shape->after_first_byte) continue;
    // A page's request line, then after the pause the rest of its head.
    const std::string page = "GET /api/info HTTP/1.1\r\nHost: " + g_host +
                             "\r\nConnection: close\r\n\r\n";
    Clock::time_point whole_at = Clock::now();  // a connect that failed sends nothing
    const std::string page_answer = split_exchange(page, page.find("\r\n") + 2, pause, took, span,
                                                   [] {}, [&] { whole_at = Clock::now(); });
    page_answers.push_back({i + 1, page_answer, took, whole_at});
  }
  running = false;
  if (crowd_thread) crowd_thread->join();
  for (const Page& page : page_answers) {
    // Its answer's time to the millisecond below, which only makes the
    // hold stricter.
    const Clock::time_point answered_at = page.whole_at + page.took;
    long overtaken = 0;
    for (const Crowd::End& save : crowd_answers) {
      overtaken += save.opened > page.whole_at + kSlack && save.ended < answered_at - kSlack;
    }
    const bool loaded = page.answer.rfind("HTTP/1.1 200", 0) == 0;
    const bool waited_its_turn = !shape->bodies && page.answer.rfind("HTTP/1.1 503", 0) == 0 &&
                                 page.answer.find("{\"error\":\"busy\"}") != std::string::npos &&
                                 page.took >= kBeforeTheMainThreadsTime;
    if (overtaken > 0) {
      std::printf("page %d: WRONG: %.12s after %lld ms, behind %ld saves of the crowd opened "
                  "after it was whole\n",
                  page.number, page.answer.empty() ? "nothing" : page.answer.c_str(),
                  static_cast<long long>(page.took.count()), overtaken);
      continue;
    }
    pages += loaded;
    busy_pages += waited_its_turn;
    if (waited_its_turn) {
      std::printf("page %d: busy after %lld ms, behind no later save: ok\n", page.number,
                  static_cast<long long>(page.took.count()));
    } else if (!loaded) {
      std::printf("page %d: WRONG: not loaded (%.12s after %lld ms)\n", page.number,
                  page.answer.empty() ? "nothing" : page.answer.c_str(),
                  static_cast<long long>(page.took.count()));
    }
  }
  if (shape->after_first_byte) pages = saves;
  // A request begun is never let go sooner, nor a connection just taken in.
  const bool floor_held = !shape->bodies || shortest_life_ms >= kFloorMs;
  std::printf("saved %d, busy %d, unanswered %d of %d; pages %d of %d, %d more busy in turn; crowd "
              "ended %ld, the shortest lived %ld ms\n",
              saved, busy, unanswered, saves, pages, saves, busy_pages, ended.load(),
              shortest_life_ms.load());
  return wrong == 0 && pages + busy_pages == saves && floor_held ? 0 : 1;
}
