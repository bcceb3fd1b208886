#include "desktop/process/termination_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/save_gate.h"
#include "tests/desktop/held_end_fixture.h"

namespace tavik {
namespace {

// A main thread that never comes back.
[[noreturn]] void hold() {
  for (;;) ::pause();
}

struct Ending {
  int status = 0;
  std::string why;
  std::chrono::milliseconds took{0};
};

// What a held machine adds to each wait that a stop can stretch (the
// child's start, a sleep, a timed wait, the wake on the child's end): a
// stop of 350 ms and the turn after it. A bound is the right time plus
// this for each such wait between its cause and its check.
constexpr long long kHeldWaitMs = 400;

// Past every row's bound, so that a row's own checks say what went wrong:
// a child still running then never ends.
constexpr auto kChildLimit = std::chrono::milliseconds(20000);

// Runs `main_thread` in a child that watches the signals and is sent
// `signal_number` first (none when 0); gives how the child ended, killed at
// kChildLimit.
template <typename MainThread>
Ending run_child(int signal_number, MainThread main_thread) {
  int why[2];
  EXPECT_EQ(::pipe(why), 0);
  const auto began = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(why[0]);
    g_why_fd = why[1];
    watch_termination_signals(end_held);
    if (signal_number != 0) ::kill(::getpid(), signal_number);
    main_thread();
    ::_exit(7);
  }
  ::close(why[1]);
  Ending ending;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(began + kChildLimit -
                                                     std::chrono::steady_clock::now());
    pollfd readable{why[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      ADD_FAILURE() << "the child did not end within " << kChildLimit.count() << " ms";
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[256];
    const ssize_t got = ::read(why[0], buffer, sizeof buffer);
    if (got <= 0) break;
    ending.why.append(buffer, got);
  }
  ::close(why[0]);
  ::waitpid(child, &ending.status, 0);
  ending.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  return ending;
}

// The watch's time from `since` (the signal) to the end, as `why` says it
// after `said`; -1 when it says something else.
long long said_ms(const std::string& why, const std::string& said,
                  const std::string& since = "the signal") {
  std::smatch found;
  const std::regex pattern("^" + said + ", ([0-9]+) ms after " + since + "$");
  return std::regex_match(why, found, pattern) ? std::stoll(found[1].str()) : -1;
}

// The child ended with 0, the watch saying `said` (a pattern) at least
// `at_least_ms` after `since` and within `most_ms`; gives that time. By
// default the documented 3 s, for an end due 2000 or 2500 ms after its
// cause and the watch's timed wait; a second stretch (5000) or a wait for a
// save that was not there (7000) is past it.
long long expect_watch_ended(const Ending& ending, const std::string& said, long long at_least_ms,
                             long long most_ms = kWholeEndMs,
                             const std::string& since = "the signal") {
  EXPECT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 0);
  const long long ms = said_ms(ending.why, said, since);
  EXPECT_GE(ms, at_least_ms) << ending.why;
  EXPECT_LT(ms, most_ms) << ending.why;
  EXPECT_GE(ending.took.count(), ms);
  return ms;
}

// The main thread after the signal, as the child runs it.
enum class Then { Hold, Saved, SaveHeld, SavedThenSaveHeld, SavedThenSaveFinishing };

void main_thread_then(Then then, bool take_up) {
  const auto signalled = std::chrono::steady_clock::now();
  while (!termination_requested()) ::pause();
  if (take_up) take_up_termination();
  if (then == Then::Saved || then == Then::SavedThenSaveHeld ||
      then == Then::SavedThenSaveFinishing) {
    termination_saved();
  }
  if (then == Then::SaveHeld || then == Then::SavedThenSaveHeld) {
    const sim::SaveTurn writing;  // a write that never finishes: a stalled disk
    hold();
  }
  if (then == Then::SavedThenSaveFinishing) {
    const sim::SaveTurn writing;
    std::this_thread::sleep_until(signalled +
                                  std::chrono::milliseconds(kTerminationEndMs + 500));
  }
  hold();
}

TEST(TerminationSignals, AHeldMainThreadIsEndedWithoutItsSave) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    expect_watch_ended(run_child(signal_number, [] { hold(); }),
                       "the main thread is held; ending without saving", kTerminationTakeUpMs);
  }
}

TEST(TerminationSignals, AMainThreadThatTookItUpSavesAndEndsOnItsOwn) {
  Ending ending = run_child(SIGTERM, [] {
    while (!termination_requested()) ::pause();
    if (!take_up_termination() || take_up_termination()) ::_exit(3);
    termination_saved();
    ::_exit(5);
  });
  ASSERT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 5);
  EXPECT_EQ(ending.why, "");
}

// Whatever holds the main thread once it has taken the signal up, the end
// comes at the bound.
TEST(TerminationSignals, AHoldAfterTheTakeUpEndsAtTheBound) {
  struct Case {
    Then then;
    const char* said;
  };
  const Case cases[] = {
      {Then::Saved, "the main thread is held after saving; ending"},
      {Then::Hold, "the main thread is held while saving; ending without saving more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    expect_watch_ended(run_child(SIGHUP, [&c] { main_thread_then(c.then, true); }), c.said,
                       kTerminationEndMs);
  }
}

TEST(TerminationSignals, ASaveBegunAtTheTakeUpBoundIsWaitedForAndNoneBeginsAfter) {
  Ending ending = run_child(SIGTERM, [] {
    while (!termination_requested()) ::pause();
    {
      const sim::SaveTurn writing;
      if (!writing.open()) ::_exit(3);
      // The end has decided once a save begun now is refused.
      while (sim::SaveTurn().open()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    hold();
  });
  ASSERT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 0);
  const long long ms = said_ms(
      ending.why, "the main thread is held; a save was finishing; ending without saving more");
  EXPECT_GE(ms, kTerminationTakeUpMs) << ending.why;
  EXPECT_GE(ending.took.count(), ms);
}

// A save in progress at the bound is waited for, but not for ever: the
// main thread held inside it (the end's own save included) is left there.
TEST(TerminationSignals, ASaveFinishingAtTheBoundIsWaitedForABoundedTime) {
  const std::string cut = "the main thread is held; a save was still finishing after [0-9]+ ms; "
                          "ending without it";
  struct Case {
    const char* what;
    Then then;
    bool take_up;
    std::string said;
    long long at_least_ms;
    long long most_ms;
  };
  const Case cases[] = {
      // The save finishes 3000 ms after the signal: the main thread's sleep
      // and the watch's wake on it. Catches a watch that waits out its
      // 5000 ms (7500).
      {"the end's own save finishes", Then::SavedThenSaveFinishing, true,
       "the main thread is held; a save was finishing; ending", kTerminationEndMs + 500,
       kTerminationEndMs + 500 + 2 * kHeldWaitMs},
      // 7500: the end's timed wait and the save's. Catches a second wait
      // for the save (12500).
      {"the end's own save never finishes", Then::SavedThenSaveHeld, true, cut,
       kTerminationEndMs + kTerminationSaveFinishMs,
       kTerminationEndMs + kTerminationSaveFinishMs + 2 * kHeldWaitMs},
      // 7000: the take-up's timed wait and the save's. Catches a second
      // wait for the save (12000).
      {"a save before the take-up never finishes", Then::SaveHeld, false, cut,
       kTerminationTakeUpMs + kTerminationSaveFinishMs,
       kTerminationTakeUpMs + kTerminationSaveFinishMs + 2 * kHeldWaitMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending = run_child(SIGTERM, [&c] { main_thread_then(c.then, c.take_up); });
    expect_watch_ended(ending, c.said, c.at_least_ms, c.most_ms);
  }
}

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The session's end, from the session's own thread.
void session_ends() {
  std::thread([] { begin_end_stretch_unless_ending(EndStretch::Quitting); }).join();
}

// How soon into a quit the session ends where it ends early in it.
constexpr uint32_t kSessionEndsEarlyMs = 100;

// ... half a stretch into one of the main thread's.
void session_ends_inside(EndStretch stretch) {
  begin_end_stretch(stretch);
  sleep_ms(kTerminationEndMs / 2);
  session_ends();
}

// An end asked without a signal: a main thread held in one of its stretches
// is ended at that stretch's bound, counted from the stretch's own start,
// with a save still finishing waited for as after a signal.
TEST(TerminationSignals, AnEndHeldInAStretchIsEndedAtItsBound) {
  const std::string asked = "it was asked to quit";
  const std::string shutdown = "the shutdown began";
  const std::string held_quitting = "the main thread is held while quitting; ending";
  // From the child's fork, an end at the bound of a stretch begun at once:
  // the child's start, the watch's timed wait and the wake on the child's
  // end. A second stretch (5000) or a stretch begun again after
  // kTerminationEndMs / 2 (3750) is past it.
  constexpr long long kStretchFromForkMs = kTerminationEndMs + 3 * kHeldWaitMs;
  struct Case {
    const char* what;
    void (*main_thread)();
    std::string said;
    std::string since;
    long long at_least_ms;
    long long most_ms;
    long long whole_most_ms;  // from the child's fork
    long long whole_least_ms = 0;
  };
  const Case cases[] = {
      {"held while quitting",
       [] {
         begin_end_stretch(EndStretch::Quitting);
         hold();
       },
       held_quitting, asked, kTerminationEndMs, kWholeEndMs, kStretchFromForkMs},
      // The request's line and the quit's saves are one stretch: the
      // quit's own start keeps the request's.
      {"held in the quit's saves after a slow line",
       [] {
         begin_end_stretch(EndStretch::Quitting);
         sleep_ms(kTerminationEndMs / 2);
         begin_end_stretch(EndStretch::Quitting);
         hold();
       },
       held_quitting, asked, kTerminationEndMs, kWholeEndMs, kStretchFromForkMs},
      {"held as the session ends",
       [] {
         session_ends();
         hold();
       },
       held_quitting, asked, kTerminationEndMs, kWholeEndMs, kStretchFromForkMs},
      // ... which keeps the start of the stretch it comes in, a quit's ...
      {"held in a quit as the session ends",
       [] {
         session_ends_inside(EndStretch::Quitting);
         hold();
       },
       held_quitting, asked, kTerminationEndMs, kWholeEndMs, kStretchFromForkMs},
      // ... or a shutdown's.
      {"held in the shutdown as the session ends",
       [] {
         session_ends_inside(EndStretch::ShuttingDown);
         hold();
       },
       "the main thread is held in its shutdown; ending", shutdown, kTerminationEndMs, kWholeEndMs,
       kStretchFromForkMs},
      // A quit's stretch that finishes leaves the session's end bounded from
      // its own word: the main thread may be held before it reads it. From
      // the fork, 3750: the child's start, the sleep, the watch's timed wait
      // and the wake on its end. Counted from the quit (2500) is too soon;
      // a second stretch (6250) too late.
      {"held after a quit in which the session ends",
       [] {
         session_ends_inside(EndStretch::Quitting);
         end_stretch_finished();
         hold();
       },
       held_quitting, asked, kTerminationEndMs, kWholeEndMs,
       kTerminationEndMs / 2 + kTerminationEndMs + 4 * kHeldWaitMs,
       kTerminationEndMs / 2 + kTerminationEndMs},
      // ... its word, not the quit's finish: the session ends early in the
      // quit, which finishes just before its own bound. From the fork,
      // 2600: the child's start, the sleep before the session's end, the
      // watch's timed wait and the wake on its end (a held finish comes
      // past the session's bound, which the quit's own has ended by then).
      // Counted from the finish (4900) is past it.
      {"held after a quit in which the session ended early",
       [] {
         begin_end_stretch(EndStretch::Quitting);
         sleep_ms(kSessionEndsEarlyMs);
         session_ends();
         sleep_ms(kTerminationEndMs - 2 * kSessionEndsEarlyMs);
         end_stretch_finished();
         hold();
       },
       held_quitting, asked, kTerminationEndMs, kWholeEndMs,
       kSessionEndsEarlyMs + kTerminationEndMs + 4 * kHeldWaitMs, kTerminationEndMs},
      // The vanish between the stretches is not cut, however long. From the
      // shutdown, 7500: the stretch's timed wait and the save's; a second
      // wait for the save (12500) is past it. From the fork, 10500: the
      // child's start and the sleep besides, and the wake on its end; a
      // second stretch (13000) is past it.
      {"a save held in the shutdown after a long vanish",
       [] {
         begin_end_stretch(EndStretch::Quitting);
         end_stretch_finished();
         sleep_ms(kWholeEndMs);
         begin_end_stretch(EndStretch::ShuttingDown);
         const sim::SaveTurn writing;
         hold();
       },
       "the main thread is held in its shutdown; a save was still finishing after [0-9]+ ms; "
       "ending without it",
       shutdown, kTerminationEndMs + kTerminationSaveFinishMs,
       kTerminationEndMs + kTerminationSaveFinishMs + 2 * kHeldWaitMs,
       kWholeEndMs + kTerminationEndMs + kTerminationSaveFinishMs + 5 * kHeldWaitMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending = run_child(0, c.main_thread);
    expect_watch_ended(ending, c.said, c.at_least_ms, c.most_ms, c.since);
    EXPECT_LT(ending.took.count(), c.whole_most_ms);
    EXPECT_GE(ending.took.count(), c.whole_least_ms);
  }
}

}  // namespace
}  // namespace tavik
