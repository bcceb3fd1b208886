/*
 * Tests the client end of a local socket against small servers made here, each misbehaving or
 * answering in its own way: absent, silent, never accepting, slow, or run by another user. The
 * tests follow the order of a talk: connect, ask who serves the socket, send, then receive until a
 * predicate is content. Deadlines are points on PeerClock, and a default time_point lies in the
 * past, so connect gets a single try. Socket names carry the process id to keep parallel runs
 * apart.
 */
#include "desktop/process/local_peer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tavik {
namespace {

using std::chrono::milliseconds;

constexpr uid_t kOtherUser = 65534;  // nobody

// A listening socket at "@name" (abstract) or a path, never accepting.
int listen_at(const std::string& socket, int backlog) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket.data(), socket.size());
  // The leading zero byte is what makes a name abstract on Linux.
  if (socket[0] == '@') address.sun_path[0] = '\0';
  // Every byte within the length belongs to an abstract name, so it gets no terminator, while a
  // path counts its closing zero. "@ab" adds 3 bytes to the offset and "/ab" adds 4.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size() +
                                             (socket[0] == '@' ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, backlog) != 0) {
    return -1;
  }
  return fd;
}

std::string unique_name(const char* what) {
  return "@quillop-peer-test-" + std::string(what) + "-" + std::to_string(::getpid());
}

bool says(std::string_view received) { return received.find('\n') != std::string_view::npos; }

TEST(LocalPeer, NothingThereIsNoPeer) {
  LocalPeer peer;
  // Starts as true so that the check below proves connect clears it.
  bool queue_full = true;
  EXPECT_FALSE(peer.connect(unique_name("nothing"), PeerClock::time_point{}, queue_full));
  EXPECT_FALSE(queue_full);
  LocalPeer file_peer;
  EXPECT_FALSE(
      file_peer.connect("/nonexistent/quillop.sock", PeerClock::time_point{}, queue_full));
}

// Accepted by the kernel and never read: the talk ends at its deadline.
TEST(LocalPeer, AServerThatNeverAnswersEndsTheTalkAtItsDeadline) {
  const std::string name = unique_name("silent");
  const int server = listen_at(name, 4);
  ASSERT_GE(server, 0);
  LocalPeer peer;
  bool queue_full = true;
  // The kernel completes the connection as soon as it is queued, so this succeeds although nobody
  // calls accept.
  ASSERT_TRUE(peer.connect(name, PeerClock::time_point{}, queue_full));
  EXPECT_TRUE(peer.served_by_this_user());
  const auto start = PeerClock::now();
  EXPECT_TRUE(peer.send("hello\n", start + milliseconds(200)));
  EXPECT_FALSE(peer.receive_until(says, start + milliseconds(200)));
  // Guards against giving up early, which the failed receive alone would not show.
  EXPECT_GE(PeerClock::now() - start, milliseconds(200));
  ::close(server);
}

// With the queue full, a blocking connect would wait for ever.
TEST(LocalPeer, AServerThatNeverAcceptsIsNoPeer) {
  const std::string name = unique_name("deaf");
  const int server = listen_at(name, 0);
  ASSERT_GE(server, 0);
  // Kept in a vector so that the earlier connections stay open while later ones are tried. Linux
  // still queues a connection at a backlog of 0, so the loop fills the queue until a connect is
  // refused; eight tries are more than enough.
  std::vector<LocalPeer> queued(8);
  bool queue_full = false;
  for (LocalPeer& waiting : queued) {
    if (!waiting.connect(name, PeerClock::time_point{}, queue_full)) break;
  }
  EXPECT_TRUE(queue_full);
  // Given a time, it is tried until then: the server may be busy.
  LocalPeer late;
  const auto start = PeerClock::now();
  EXPECT_FALSE(late.connect(name, start + milliseconds(200), queue_full));
  EXPECT_TRUE(queue_full);
  EXPECT_GE(PeerClock::now() - start, milliseconds(200));
  ::close(server);
}

TEST(LocalPeer, AnAnswerIsReadWhole) {
  const std::string name = unique_name("answering");
  const int server = listen_at(name, 4);
  ASSERT_GE(server, 0);
  std::thread answering([server] {
    const int client = ::accept(server, nullptr, nullptr);
    char question[6];
    // MSG_WAITALL holds the answer back until all 6 bytes of "hello\n" are in.
    if (::recv(client, question, sizeof question, MSG_WAITALL) == 6) {
      ::send(client, "hel", 3, MSG_NOSIGNAL);
      // The pause splits the answer, so the first piece most likely arrives without its newline
      // and the reader has to carry on.
      std::this_thread::sleep_for(milliseconds(20));
      ::send(client, "lo\n", 3, MSG_NOSIGNAL);
    }
    ::close(client);
  });
  LocalPeer peer;
  bool queue_full = false;
  ASSERT_TRUE(peer.connect(name, PeerClock::time_point{}, queue_full));
  const auto deadline = PeerClock::now() + milliseconds(5000);
  EXPECT_TRUE(peer.send("hello\n", deadline));
  std::string got;
  EXPECT_TRUE(peer.receive_until(
      [&](std::string_view received) {
        // Assigned, not appended: the predicate is handed everything received so far, not just the
        // latest piece.
        got = received;
        return says(received);
      },
      deadline));
  EXPECT_EQ(got, "hello\n");
  // The thread uses the server's descriptor, so it must finish before that is closed.
  answering.join();
  ::close(server);
}

// Abstract names have no owner: anyone may take one, so the kernel's record
// of the listening process is what tells.
TEST(LocalPeer, AnotherUsersServerIsSeenAsSuch) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const std::string abstract = unique_name("other");
  const std::string path = "/tmp/quillop-peer-test-other-" + std::to_string(::getpid());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Leaving by
    // _exit keeps the child from running the test program's own exit handlers.
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(1);
    const bool listening = listen_at(abstract, 4) >= 0 && listen_at(path, 4) >= 0;
    ::write(ready[1], listening ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char listening = 'n';
  // Waits for the child's byte, so that both sockets are listening before the first connect. The
  // child then pauses, which keeps them open until it is killed.
  ASSERT_EQ(::read(ready[0], &listening, 1), 1);
  for (const std::string& socket : {abstract, path}) {
    LocalPeer peer;
    bool queue_full = false;
    ASSERT_EQ(listening, 'y');
    ASSERT_TRUE(peer.connect(socket, PeerClock::time_point{}, queue_full)) << socket;
    EXPECT_FALSE(peer.served_by_this_user()) << socket;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::unlink(path.c_str());
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace tavik
