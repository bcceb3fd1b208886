#include "desktop/process/session_peers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/desktop/session_host_fixture.h"

namespace tavik {
namespace {

// The variables these tests change, put back as they were.
class SessionPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.emplace_back(value != nullptr, value == nullptr ? "" : value);
    }
    char folder[] = "/tmp/session-peers-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime_ = folder;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);  // empty: no bus there
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].first) {
        setenv(kNames[i], saved_[i].second.c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    rmdir(runtime_.c_str());
  }

  static constexpr const char* kNames[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                                           "ICEAUTHORITY"};
  std::vector<std::pair<bool, std::string>> saved_;
  std::string runtime_;
};

// A bus at a TCP address is left unused, and said, as a session manager
// there is; the toolkit is then kept from every bus.
TEST_F(SessionPeers, ABusAtATcpAddressIsSaidAndLeftUnused) {
  struct Case {
    const char* named;  // DBUS_SESSION_BUS_ADDRESS; null: unset
    const char* on_display;
    std::vector<std::string> notes;
  } const cases[] = {
      {"tcp:host=127.0.0.1,port=1", "",
       {"bus: the bus the environment names at tcp:host=127.0.0.1,port=1 is at a TCP address; "
        "not used"}},
      {"nonce-tcp:host=localhost,port=2,noncefile=/tmp/n;unix:path=/nonexistent/bus", "",
       {"bus: the bus the environment names at nonce-tcp:host=localhost,port=2,noncefile=/tmp/n "
        "is at a TCP address; not used"}},
      {nullptr, "tcp:host=127.0.0.1,port=1",
       {"bus: the bus registered on the display at tcp:host=127.0.0.1,port=1 is at a TCP "
        "address; not used"}},
  };
  for (const Case& c : cases) {
    if (c.named == nullptr) {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
      setenv("DBUS_SESSION_BUS_ADDRESS", c.named, 1);
    }
    EXPECT_EQ(settle_session_bus(c.on_display), c.notes) << (c.named == nullptr ? "" : c.named) << c.on_display;
    EXPECT_EQ(std::string(getenv("DBUS_SESSION_BUS_ADDRESS")).rfind("disabled:", 0), 0u);
  }
}

// A session manager at a TCP address is never asked, and said so; one at a
// local address where none listens is said to answer nowhere. However many
// are left unused, one line says so, of the first; once one answers, the
// log says nothing of those before it.
TEST_F(SessionPeers, ASessionManagerLeftUnusedIsSaidInOneLine) {
  SessionManager answering;
  ASSERT_FALSE(answering.address().empty());
  const std::string absent = "local/host:" + runtime_ + "/ice";
  const std::string first = answering.address().substr(0, answering.address().find(','));
  struct Case {
    std::string ids;
    std::string chosen;
    std::string failure;
  } const cases[] = {
      {"tcp/host:5000", "",
       "session: the session manager at tcp/host:5000 is at a TCP address; not used"},
      {absent + ",tcp/127.0.0.1:5001", "",
       "session: the session manager at tcp/127.0.0.1:5001 is at a TCP address; not used"},
      {"tcp/one:1,tcp/two:2", "",
       "session: the session manager at tcp/one:1 is at a TCP address; not used"},
      {absent, "", "session: no session manager answers at " + absent + "; not used"},
      {"tcp/host:5000," + absent + "," + answering.address(), first, ""},
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (const Case& c : cases) {
    std::string failure = "before";
    EXPECT_EQ(answering_session_manager(c.ids, deadline, -1, failure), c.chosen) << c.ids;
    EXPECT_EQ(failure, c.failure) << c.ids;
  }
}

// The ICE library reads its authority file whole, with no time limit: a
// FIFO would hold the session thread for the whole run, a device spin it.
// Such a file, or one over 1 MiB, is put out of the library's reach, in
// one line; a file it can read, or none, is left as it is.
TEST_F(SessionPeers, AnIceAuthorityFileThatIsNoSmallRegularFileIsNotRead) {
  const std::string fifo = runtime_ + "/fifo";
  const std::string small = runtime_ + "/small";
  const std::string large = runtime_ + "/large";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(small) << "x";
  std::ofstream(large) << std::string((1 << 20) + 1, 'x');
  struct Case {
    std::string file;
    bool refused;
  } const cases[] = {
      {fifo, true},      {"/dev/zero", true},         {large, true},
      {small, false},    {runtime_ + "/none", false},
  };
  for (const Case& c : cases) {
    setenv("ICEAUTHORITY", c.file.c_str(), 1);
    const std::string said = settle_ice_authority();
    if (c.refused) {
      EXPECT_EQ(said, "session: the ICE authority file " + c.file +
                          " is no regular file of at most 1 MiB; not read");
      EXPECT_STREQ(getenv("ICEAUTHORITY"), "/dev/null");
    } else {
      EXPECT_EQ(said, "") << c.file;
      EXPECT_EQ(getenv("ICEAUTHORITY"), c.file);
    }
  }
  for (const std::string& file : {fifo, small, large}) unlink(file.c_str());
}

}  // namespace
}  // namespace tavik
