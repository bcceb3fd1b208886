#include "desktop/process/session_client.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/process/termination_signals.h"
#include "platform/program_path.h"
#include "tests/desktop/held_end_fixture.h"
#include "tests/desktop/session_host_fixture.h"

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;

// In a child with room for exactly one more descriptor: the first of the
// client's two eventfds is made, the second cannot be, and nothing may be
// left open then.
TEST(SessionClient, NothingIsLeftOpenWhenItsDescriptorsCannotBeMade) {
  const pid_t child = ::fork();
  if (child == 0) {
    SessionClient client;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    std::vector<int> filled;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filled.push_back(fd);
    if (filled.empty()) ::_exit(2);
    ::close(filled.back());
    client.start("local/nowhere:/nonexistent-session-manager");
    if (client.request_fd() >= 0) ::_exit(3);
    if (::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no room made, 3: a client without its second "
                                       "descriptor, 4: the first descriptor was left open";
}

// The session client's wait for the main thread's save.
constexpr long long kSaveWaitMs = 5000;

// What the client sets once it has joined, as session_host says it: a
// restored session must not start the program a second time.
std::set<std::string> properties_said(Heard& heard) {
  std::set<std::string> said;
  for (int i = 0; i < 5; ++i) said.insert(heard.line());
  return said;
}
std::set<std::string> expected_properties() {
  const std::string program = sim::program_path();
  return {"property CloneCommand=" + program, "property Program=" + program,
          "property RestartCommand=" + program, "property RestartStyleHint=3",
          std::string("property UserID=") + ::getpwuid(::getuid())->pw_name};
}

// The cookies a session manager that demands them writes for its clients,
// in a file of the test's own, for as long as the object lives.
class OwnIceAuthority {
 public:
  OwnIceAuthority() {
    char folder[] = "/tmp/quillop-iceauth-XXXXXX";
    EXPECT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    const char* before = ::getenv("ICEAUTHORITY");
    had_ = before != nullptr;
    if (had_) before_ = before;
    ::setenv("ICEAUTHORITY", (folder_ + "/iceauth").c_str(), 1);
  }
  ~OwnIceAuthority() {
    if (had_) {
      ::setenv("ICEAUTHORITY", before_.c_str(), 1);
    } else {
      ::unsetenv("ICEAUTHORITY");
    }
    ::unlink((folder_ + "/iceauth").c_str());
    ::rmdir(folder_.c_str());
  }

 private:
  std::string folder_;
  std::string before_;
  bool had_ = false;
};

// A session manager busy at login answers each connection's first message
// late, and demands the cookie. The client waits for it through its probe
// and its registration, joins under the id the session handed the start,
// sets its properties, and leaves nothing the manager logs as a set-up
// that failed: its probe takes the set-up to its end.
TEST(SessionClient, JoinsASessionManagerBusyAtLogin) {
  OwnIceAuthority authority;
  SessionManager manager({"busy", "cookie"});
  ASSERT_FALSE(manager.address().empty());
  SessionClient client;
  client.start(manager.address(), "autostart-7");
  Heard heard(manager.out());
  EXPECT_EQ(heard.line(), "busy");  // the probe
  EXPECT_EQ(heard.line(), "busy");  // the registration
  EXPECT_EQ(heard.line(), "registered as autostart-7");
  EXPECT_EQ(properties_said(heard), expected_properties());
  client.stop();
  manager.end();
  const std::string rest = heard.rest();
  EXPECT_EQ(rest.find("rejected"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("dropped"), std::string::npos) << rest;
}

// The id the session handed the start is given to the session manager only
// when it is one a session hands out: the session library copies it into a
// buffer of its own without a look at its length, and a longer one ended the
// program. Any other joins afresh.
TEST(SessionClient, JoinsAfreshWhenTheSessionsIdIsNoneASessionHandsOut) {
  const std::string own(40, 'a');
  struct Case {
    std::string id;
    std::string registered;
  } const cases[] = {
      {own, "registered as " + own},
      {std::string(256, 'b'), "registered as " + std::string(256, 'b')},
      {std::string(257, 'c'), "registered"},
      {std::string(1000, 'd'), "registered"},
      {std::string(1024, 'e'), "registered"},
      {std::string(10240, 'f'), "registered"},
      {"with\nnewline", "registered"},
      {"with space", "registered"},
      {"caf\xc3\xa9", "registered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.size());
    SessionManager manager;
    ASSERT_FALSE(manager.address().empty());
    SessionClient client;
    client.start(manager.address(), c.id);
    Heard heard(manager.out());
    EXPECT_EQ(heard.line(), c.registered);
    EXPECT_EQ(properties_said(heard), expected_properties());
    client.stop();
  }
}

// A session manager on a socket file, named by an id with a path, which
// names an abstract name as well: once the probe has checked the file's
// server, another local user may take the abstract name. The session
// library's own connection goes to the file the probe checked, never to
// that name, which would get the set-up and the cookie.
TEST(SessionClient, TheLibrarysConnectionGoesToTheSocketTheProbeChecked) {
  SessionManager manager({"file", "busy"});
  ASSERT_FALSE(manager.address().empty());
  const std::string path = manager.address().substr(manager.address().find(':') + 1);
  ASSERT_EQ(path.front(), '/') << manager.address();
  SessionClient client;
  client.start(manager.address());
  Heard heard(manager.out());
  ASSERT_EQ(heard.line(), "busy");  // the probe, on the file
  const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path + 1, path.data(), path.size());
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&name),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
            0);
  ASSERT_EQ(::listen(other, 8), 0);
  EXPECT_EQ(heard.line(), "busy");  // the registration
  EXPECT_EQ(heard.line(), "registered");
  EXPECT_LT(::accept(other, nullptr, nullptr), 0) << "the abstract name got a connection";
  client.stop();
  ::close(other);
}

// A session manager too busy to take its connections, whose queue is full,
// is waited for as one that has taken them and not answered: it takes the
// probe's connection 5 s later, and the client joins it.
TEST(SessionClient, JoinsASessionManagerThatTakesNoConnectionsForAWhile) {
  SessionManager manager({"full"});
  ASSERT_FALSE(manager.address().empty());
  SessionClient client;
  client.start(manager.address());
  Heard heard(manager.out());
  EXPECT_EQ(heard.line(), "full");
  EXPECT_EQ(heard.line(), "registered");
  client.stop();
}

// A stop while the client waits for a busy session manager, in its probe
// or in its registration, ends that wait at once: the connection goes
// long before the answer would come.
TEST(SessionClient, AStopEndsTheWaitForABusySessionManager) {
  for (int waiting : {1, 2}) {
    SCOPED_TRACE(waiting == 1 ? "in the probe" : "in the registration");
    SessionManager manager({"busy"});
    ASSERT_FALSE(manager.address().empty());
    SessionClient client;
    client.start(manager.address());
    Heard heard(manager.out());
    for (int i = 0; i < waiting; ++i) ASSERT_EQ(heard.line(), "busy");
    const auto asked = Clock::now();
    client.stop();
    EXPECT_EQ(heard.line(), "gone");
    // Three waits a held machine stretches (the client's thread that
    // closes, the manager that sees it, this read), ~400 ms each; a thread
    // that missed the stop would keep the connection until the answer,
    // 4 s after it began to wait.
    EXPECT_LT(ms_since(asked), 2000);
  }
}

void wait_readable(int fd) {
  pollfd readable{fd, POLLIN, 0};
  ::poll(&readable, 1, -1);
}

// A session manager asks a newcomer to save at once, while the start may
// still hold the main thread (here for ever). With nothing unsaved the
// answer is "saved" at once, and the main thread is asked nothing; once the
// start has changed a document, the answer waits for the main thread's
// save, here "not saved" after its whole wait.
TEST(SessionClient, ASaveAskedWhileTheStartHasNothingUnsavedIsAnsweredAtOnce) {
  for (bool unsaved : {false, true}) {
    SCOPED_TRACE(unsaved ? "the start changed a document" : "nothing unsaved");
    SessionManager manager({"first"});
    ASSERT_FALSE(manager.address().empty());
    SessionClient client;
    const auto began = Clock::now();  // before the save is asked
    client.start(manager.address(), "", unsaved);
    Heard heard(manager.out());
    ASSERT_EQ(heard.line(), "registered");
    EXPECT_EQ(properties_said(heard), expected_properties());
    EXPECT_EQ(heard.line(), unsaved ? "first save: not saved" : "first save: saved");
    if (unsaved) {
      EXPECT_GE(ms_since(began), kSaveWaitMs);
      EXPECT_TRUE(client.take_save());
    } else {
      // The wrong program waits the whole 5 s for the held main thread;
      // the right one answers once joined: the probe's and the
      // registration's waits, a few holds of a busy machine at most.
      EXPECT_LT(ms_since(began), kSaveWaitMs);
      EXPECT_FALSE(client.take_save());
    }
    client.stop();
  }
}

// The program's main thread as a stalled disk holds it: it answers the
// newcomer's save, then holds the log (the error stream's lock, as a line
// being written there does) and is held for ever in the next save.
[[noreturn]] void held_in_a_save(const std::string& address) {
  SessionClient client;
  client.start(address, "", true);
  client.started();
  if (client.request_fd() < 0) ::_exit(3);
  while (!client.take_save()) wait_readable(client.request_fd());
  client.saved(true);
  ::flockfile(stderr);
  while (!client.take_save()) wait_readable(client.request_fd());
  for (;;) ::pause();
}

// The session's answers and its reading of the end wait on neither the
// main thread nor the log: a logout asked and cancelled is answered "not
// saved" in time and ends nothing; the logout that follows is answered so
// too, and its end is bounded from the session's word, as a quit's.
TEST(SessionClient, ALogoutEndsTheProgramWhileTheMainThreadAndTheLogAreHeld) {
  SessionManager manager;
  ASSERT_FALSE(manager.address().empty());
  int why[2];
  ASSERT_EQ(::pipe(why), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(why[0]);
    g_why_fd = why[1];
    watch_termination_signals(end_held);
    held_in_a_save(manager.address());
  }
  ::close(why[1]);
  Heard heard(manager.out());
  EXPECT_EQ(heard.line(), "registered");
  EXPECT_EQ(properties_said(heard), expected_properties());
  for (int logout : {SIGUSR2, SIGUSR1}) {
    SCOPED_TRACE(logout == SIGUSR2 ? "the logout cancelled" : "the logout");
    const auto asked = Clock::now();
    manager.ask(logout);
    EXPECT_EQ(heard.line(), "not saved");
    // Held on the log, the answer would never come; a second wait would
    // take twice the one. A held machine stretches the one wait only so far.
    EXPECT_LT(ms_since(asked), 2 * kSaveWaitMs);
    if (logout == SIGUSR2) {
      EXPECT_EQ(heard.line(), "cancelled");
    }
  }
  const std::string said = Heard(why[0]).rest();
  ::close(why[0]);
  int status = 0;
  if (said.empty()) ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::smatch found;
  ASSERT_TRUE(std::regex_match(said, found, std::regex("^the main thread is held while quitting; "
                                                       "ending, ([0-9]+) ms after it was asked to quit$")))
      << said;
  EXPECT_GE(std::stoll(found[1].str()), kTerminationEndMs);
  EXPECT_LT(std::stoll(found[1].str()), kWholeEndMs);
}

}  // namespace
}  // namespace tavik
