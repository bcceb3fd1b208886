#include "desktop/process/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/process/early_lines.h"
#include "platform/user_environment.h"
#include "tests/desktop/shell_fixture.h"

namespace tavik {
namespace {

class SingleInstance : public ShellTest {
 protected:
  std::vector<InstanceMessage> drain(InstanceServer& server) {
    std::vector<InstanceMessage> got;
    server.poll([&](InstanceMessage message) { got.push_back(message); });
    return got;
  }

  // In a forked child: ends it with 0 once `wanted` arrives, 1 when it does
  // not within `polls` looks 10 ms apart.
  [[noreturn]] static void exit_on_message(InstanceServer& server, InstanceMessage wanted,
                                           int polls) {
    for (int i = 0; i < polls; ++i) {
      bool got = false;
      server.poll([&](InstanceMessage m) { got = got || m == wanted; });
      if (got) _exit(0);
      usleep(10000);
    }
    _exit(1);
  }

  // Sends raw bytes to the instance socket, as a foreign program could.
  void send_raw(const std::string& folder, const std::string& bytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string target = folder + "/Quillop.sock";
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
  }
};

TEST_F(SingleInstance, RuntimeFolderIsPrivateAndOwn) {
  std::string folder = runtime_folder();
  ASSERT_EQ(folder, path("run/quillop"));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A relative variable is ignored: the temp folder's own per-user folder is used.
  set_env("XDG_RUNTIME_DIR", "relative/run");
  set_env("TMPDIR", root_);
  EXPECT_EQ(runtime_folder(), root_ + "/quillop-" + std::to_string(getuid()));

  // A link planted where the folder should be is refused.
  set_env("TMPDIR", path("trap"));
  std::filesystem::create_directory(path("trap"));
  std::filesystem::create_directory_symlink(path("run"), path("trap/quillop-" + std::to_string(getuid())));
  EXPECT_EQ(runtime_folder(), "");
}

// The program hands its folder to the toolkit as XDG_RUNTIME_DIR; the
// folder stays the one the user's environment gives. The snapshot is taken
// in a child process, so other tests keep theirs.
TEST_F(SingleInstance, RuntimeFolderStaysTheSessionsWhateverTheProgramSetSince) {
  for (bool session_has_one : {true, false}) {
    if (!session_has_one) unsetenv("XDG_RUNTIME_DIR");
    set_env("TMPDIR", root_);
    EXPECT_EXIT(
        {
          sim::keep_user_environment();
          const std::string before = runtime_folder();
          setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
          setenv("TMPDIR", "/elsewhere", 1);
          std::_Exit(!before.empty() && runtime_folder() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << session_has_one;
  }
}

TEST_F(SingleInstance, SecondLockOfTheSameNameIsHeldUntilReleased) {
  std::string folder = runtime_folder();
  InstanceLock first;
  InstanceLock second;
  InstanceLock other_name;
  EXPECT_FALSE(instance_running(folder, kInstanceName));
  ASSERT_EQ(first.acquire(folder, kInstanceName), InstanceLock::Result::Acquired);
  EXPECT_TRUE(instance_running(folder, kInstanceName));
  EXPECT_EQ(second.acquire(folder, kInstanceName), InstanceLock::Result::Held);
  EXPECT_EQ(other_name.acquire(folder, kOlderInstanceName), InstanceLock::Result::Acquired);
  first.release();
  EXPECT_FALSE(instance_running(folder, kInstanceName));
  EXPECT_EQ(second.acquire(folder, kInstanceName), InstanceLock::Result::Acquired);
  EXPECT_EQ(InstanceLock().acquire("", kInstanceName), InstanceLock::Result::Failed);
}

// What stands in the way of the lock is named, so a user can clear it.
TEST_F(SingleInstance, ALockThatCannotBeMadeSaysWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(const std::string& run)> plant;
    const char* problem;  // the end of the text, after the path
    bool needs_root;
  };
  namespace fs = std::filesystem;
  const Case cases[] = {
      {"a link at the lock", [](const std::string& run) {
         fs::create_directory(run + "/quillop");
         fs::create_symlink(run + "/elsewhere", run + "/quillop/Quillop.lock");
       }, "/quillop/Quillop.lock is a link, not a file", false},
      {"a folder at the lock", [](const std::string& run) {
         fs::create_directories(run + "/quillop/Quillop.lock");
       }, "/quillop/Quillop.lock is a folder, not a file", false},
      {"a file at the runtime folder", [](const std::string& run) {
         write_file(run + "/quillop", "");
       }, "/quillop is not a folder", false},
      {"a link at the runtime folder", [](const std::string& run) {
         fs::create_directory(run + "/real");
         fs::create_directory_symlink(run + "/real", run + "/quillop");
       }, "/quillop is a link, not a folder", false},
      {"another user's runtime folder", [](const std::string& run) {
         fs::create_directory(run + "/quillop");
         ASSERT_EQ(chown((run + "/quillop").c_str(), 65534, 65534), 0);
       }, "/quillop belongs to another user", true},
  };
  for (const Case& c : cases) {
    if (c.needs_root && getuid() != 0) continue;
    const std::string run = path(std::string("case-") + c.what);
    fs::create_directory(run);
    set_env("XDG_RUNTIME_DIR", run);
    c.plant(run);
    LockProblem problem;
    const std::string folder = runtime_folder(&problem);
    InstanceLock lock;
    if (!folder.empty()) {
      EXPECT_EQ(lock.acquire(folder, kInstanceName), InstanceLock::Result::Failed) << c.what;
      problem = lock.problem();
    }
    EXPECT_EQ(lock_problem_text(problem, early_lines("en")), run + c.problem) << c.what;
  }
  set_env("XDG_RUNTIME_DIR", path("run"));
  LockProblem problem{LockCause::NotAFolder, "stale", 0};
  EXPECT_EQ(runtime_folder(&problem), path("run/quillop"));
  EXPECT_EQ(problem.cause, LockCause::None);
}

// "--quit" in a child of its own, so that one that hangs fails the test
// rather than holding it; -1 when it did not end by itself.
int quit_in_a_child(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(60);
    _exit(ask_instances_to_quit(folder));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A lock's path may hold what is no lock file: a FIFO (which --quit once
// waited on for ever), a hard link to a file of the user's (which a start
// once overwrote with the build's name), a link, a folder. Held by another
// process, it is an instance whatever it is, and stays. Else a start puts a
// file of its own in place of what it could lock and refuses the rest; no
// planted file is written, and --quit finds no instance at once.
TEST_F(SingleInstance, WhatIsAtALockPathIsNeitherWrittenNorWaitedOn) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*plant)(const std::string& lock, const std::string& user_file);
    const char* refusal;  // after the path; empty when the start takes the lock
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& lock, const std::string&) {
         ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
       }, ""},
      {"a hard link", [](const std::string& lock, const std::string& user_file) {
         ASSERT_EQ(link(user_file.c_str(), lock.c_str()), 0);
       }, ""},
      {"a link", [](const std::string& lock, const std::string& user_file) {
         fs::create_symlink(user_file, lock);
       }, " is a link, not a file"},
      {"a folder", [](const std::string& lock, const std::string&) {
         fs::create_directory(lock);
       }, " is a folder, not a file"},
  };
  const std::string user_text = "the user's own words\n";
  for (const std::string name : {kInstanceName, kOlderInstanceName}) {
    for (const Case& c : cases) {
      const std::string label = name + ", " + c.what;
      const std::string run = path(label);
      fs::create_directory(run);
      set_env("XDG_RUNTIME_DIR", run);
      const std::string folder = runtime_folder();
      const std::string lock_file = folder + "/" + name + ".lock";
      const std::string user_file = run + "/notes.txt";
      write_file(user_file, user_text);
      c.plant(lock_file, user_file);
      const fs::file_type planted = fs::symlink_status(lock_file).type();

      EXPECT_EQ(quit_in_a_child(folder), 0) << label;
      const bool lockable = c.refusal[0] == '\0';
      if (lockable) {
        const int holder = open(lock_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0) << label;
        EXPECT_EQ(InstanceLock().acquire(folder, name), InstanceLock::Result::Held) << label;
        close(holder);
        EXPECT_EQ(fs::symlink_status(lock_file).type(), planted) << label;
      }

      InstanceLock lock;
      if (lockable) {
        ASSERT_EQ(lock.acquire(folder, name), InstanceLock::Result::Acquired) << label;
        struct stat info {};
        ASSERT_EQ(lstat(lock_file.c_str(), &info), 0);
        ASSERT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1) << label;
        EXPECT_EQ(read_file(lock_file), kInstanceName) << label;
      } else {
        EXPECT_EQ(lock.acquire(folder, name), InstanceLock::Result::Failed) << label;
        EXPECT_EQ(lock_problem_text(lock.problem(), early_lines("en")), lock_file + c.refusal)
            << label;
        EXPECT_EQ(fs::symlink_status(lock_file).type(), planted) << label;
      }
      EXPECT_EQ(read_file(user_file), user_text) << label;
    }
  }
}

// Whatever sits at the socket's path is a leftover of this user's: it goes
// and the instance takes messages; a link goes, not what it points at.
TEST_F(SingleInstance, AnythingAtTheSocketPathIsReplaced) {
  namespace fs = std::filesystem;
  const std::string folder = runtime_folder();
  const std::string socket = folder + "/Quillop.sock";
  write_file(path("target"), "kept");
  const std::function<void()> plants[] = {
      [&] { fs::create_directory(socket); },
      [&] {
        fs::create_directories(socket + "/inner");
        write_file(socket + "/inner/file", "x");
      },
      [&] { write_file(socket, "old"); },
      [&] { fs::create_symlink(path("target"), socket); },
      [&] { fs::create_directory_symlink(path("run"), socket); },
  };
  for (size_t i = 0; i < std::size(plants); ++i) {
    plants[i]();
    InstanceServer server;
    ASSERT_TRUE(server.listen(folder, kInstanceName)) << i;
    EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
              MessageSent::Queued) << i;
    EXPECT_EQ(drain(server).size(), 1u) << i;
    server.close();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << i;
  }
  EXPECT_EQ(read_file(path("target")), "kept");
  EXPECT_TRUE(fs::is_directory(path("run/quillop")));
}

// Two starts at the same moment: the one that lost the lock waits for the
// other to listen, however long its start takes, and brings it back.
TEST_F(SingleInstance, ASecondStartWaitsForTheFirstToListen) {
  std::string folder = runtime_folder();
  int locked[2];
  int go[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    char byte = lock.acquire(folder, kInstanceName) == InstanceLock::Result::Acquired ? '1' : '0';
    (void)!write(locked[1], &byte, 1);
    (void)!read(go[0], &byte, 1);  // listens only once the parent waits
    InstanceServer server;
    if (!server.listen(folder, kInstanceName)) _exit(2);
    exit_on_message(server, InstanceMessage::ComeBack, 1000);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  EXPECT_FALSE(instance_reachable(folder, kInstanceName));
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_TRUE(wait_until_reachable(folder, kInstanceName, 30000));
  EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
            MessageSent::Queued);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], go[0], go[1]}) close(fd);
}

// A holder that ends without listening is not waited for to the end.
TEST_F(SingleInstance, WaitingEndsWhenTheHolderLetsGo) {
  std::string folder = runtime_folder();
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    char byte = lock.acquire(folder, kInstanceName) == InstanceLock::Result::Acquired ? '1' : '0';
    (void)!write(locked[1], &byte, 1);
    usleep(100000);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_until_reachable(folder, kInstanceName, 120000));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60));
  waitpid(child, nullptr, 0);
  close(locked[0]);
  close(locked[1]);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SingleInstance, AnInstanceLeavesNoFilesBehindItsEnd) {
  std::string folder = runtime_folder();
  InstanceLock lock;
  InstanceLock older;
  InstanceServer server;
  ASSERT_EQ(lock.acquire(folder, kInstanceName), InstanceLock::Result::Acquired);
  ASSERT_EQ(older.acquire(folder, kOlderInstanceName), InstanceLock::Result::Acquired);
  ASSERT_TRUE(server.listen(folder, kInstanceName));
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"Quillop.lock", "Quillop.sock", "Tavik.lock"}));
  server.close();
  older.release();
  lock.release();
  EXPECT_TRUE(names_in(folder).empty());
}

TEST_F(SingleInstance, MessagesReachTheListeningInstanceOnly) {
  std::string folder = runtime_folder();
  EXPECT_FALSE(instance_reachable(folder, kInstanceName));
  EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
            MessageSent::NoListener);
  EXPECT_EQ(ask_instance_to_quit(folder, kInstanceName), 0);

  InstanceServer server;
  ASSERT_TRUE(server.listen(folder, kInstanceName));
  EXPECT_TRUE(instance_reachable(folder, kInstanceName));
  EXPECT_FALSE(instance_reachable(folder, kOlderInstanceName));
  EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
            MessageSent::Queued);
  EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::Quit),
            MessageSent::Queued);
  send_raw(folder, "quit please");  // only the exact words count
  send_raw(folder, std::string(64, 'q'));
  EXPECT_EQ(drain(server),
            (std::vector<InstanceMessage>{InstanceMessage::ComeBack, InstanceMessage::Quit}));
  EXPECT_TRUE(drain(server).empty());
}

// However deep the runtime folder, the instance takes its messages there,
// an instance in another process is asked to quit and waited for, and its
// socket goes with it.
TEST_F(SingleInstance, ADeepRuntimeFolderStillTakesMessages) {
  const std::string base = runtime_folder();
  for (const size_t depth : {size_t{0}, size_t{120}, size_t{400}}) {
    std::string folder = base;
    while (folder.size() < base.size() + depth) folder += "/" + std::string(40, 'd');
    std::filesystem::create_directories(folder);
    const std::string socket = folder + "/Quillop.sock";
    InstanceLock lock;
    ASSERT_EQ(lock.acquire(folder, kInstanceName), InstanceLock::Result::Acquired) << socket;
    InstanceServer server;
    ASSERT_TRUE(server.listen(folder, kInstanceName)) << socket;
    EXPECT_TRUE(std::filesystem::is_socket(socket)) << socket;
    EXPECT_TRUE(instance_reachable(folder, kInstanceName)) << socket;
    EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
              MessageSent::Queued) << socket;
    EXPECT_EQ(drain(server), std::vector<InstanceMessage>{InstanceMessage::ComeBack}) << socket;
    server.close();
    lock.release();
    EXPECT_TRUE(names_in(folder).empty()) << socket;

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstanceLock held;
      InstanceServer listening;
      char byte = held.acquire(folder, kInstanceName) == InstanceLock::Result::Acquired &&
                          listening.listen(folder, kInstanceName)
                      ? '1'
                      : '0';
      (void)!write(ready[1], &byte, 1);
      exit_on_message(listening, InstanceMessage::Quit, 500);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1') << socket;
    EXPECT_EQ(ask_instances_to_quit(folder), 10) << socket;
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << socket;
    close(ready[0]);
    close(ready[1]);
  }
}

TEST_F(SingleInstance, AStaleSocketIsReplacedAndNotMistakenForAnInstance) {
  std::string folder = runtime_folder();
  {
    InstanceServer gone;
    ASSERT_TRUE(gone.listen(folder, kInstanceName));
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/Quillop.sock"));
  EXPECT_FALSE(instance_reachable(folder, kInstanceName));
  InstanceServer server;
  ASSERT_TRUE(server.listen(folder, kInstanceName));
  EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
            MessageSent::Queued);
  EXPECT_EQ(drain(server).size(), 1u);
}

// Held as the older build holds its lock: the file names no build.
int hold_as_older_build(const std::string& folder) {
  int fd = open((folder + "/Tavik.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// An instance of either build is asked under its own name and waited for.
TEST_F(SingleInstance, QuitWaitsForTheLockHolderToEnd) {
  std::string folder = runtime_folder();
  for (const std::string name : {kInstanceName, kOlderInstanceName}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstanceLock lock;
      InstanceServer server;
      bool ok = name == kInstanceName
                    ? lock.acquire(folder, name) == InstanceLock::Result::Acquired
                    : hold_as_older_build(folder) >= 0;
      ok = ok && server.listen(folder, name);
      char byte = ok ? '1' : '0';
      (void)!write(ready[1], &byte, 1);
      exit_on_message(server, InstanceMessage::Quit, 500);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1') << name;
    EXPECT_EQ(ask_instances_to_quit(folder), 10) << name;
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    close(ready[0]);
    close(ready[1]);
  }
}

// A stopped instance takes nothing: once its queue is full, a second start
// is not held and its message is dropped; --quit keeps trying and ends with
// 1 after its one wait, as this build's hold on the older build's name is
// no older instance to wait for as well.
TEST_F(SingleInstance, AStoppedInstanceHoldsNeitherAStartNorAQuit) {
  const std::string folder = runtime_folder();
  InstanceLock lock;
  InstanceLock older;
  InstanceServer server;  // never polled, as in a stopped process
  ASSERT_EQ(lock.acquire(folder, kInstanceName), InstanceLock::Result::Acquired);
  ASSERT_EQ(older.acquire(folder, kOlderInstanceName), InstanceLock::Result::Acquired);
  ASSERT_TRUE(server.listen(folder, kInstanceName));
  EXPECT_EQ(ask_instance_to_quit(folder, kOlderInstanceName), 0);

  // A send that waited for room would never end here: the queue stays full.
  int queued = 0;
  MessageSent sent = MessageSent::Queued;
  while (sent == MessageSent::Queued && queued < 100000) {
    sent = send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack);
    queued += sent == MessageSent::Queued;
  }
  EXPECT_GT(queued, 0);
  ASSERT_EQ(sent, MessageSent::QueueFull);
  EXPECT_EQ(send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack),
            MessageSent::QueueFull);

  bool reached = true;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(ask_instances_to_quit(folder, &reached), 1);
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_FALSE(reached);
  EXPECT_GE(waited, std::chrono::milliseconds(kQuitWaitMs));
  EXPECT_LT(waited, std::chrono::milliseconds(2 * kQuitWaitMs)) << "waited twice";

  // Room in the queue within the wait: the quit gets in, and the instance
  // that ends then is seen to end.
  int answer = 0;
  std::thread quit([&] { answer = ask_instances_to_quit(folder); });
  bool asked = false;
  for (int looks = 0; !asked && looks < 100000; ++looks) {
    pollfd readable{server.fd(), POLLIN, 0};
    if (::poll(&readable, 1, 60000) != 1) break;
    server.poll([&](InstanceMessage m) { asked = asked || m == InstanceMessage::Quit; });
  }
  server.close();
  older.release();
  lock.release();
  quit.join();
  EXPECT_TRUE(asked);
  EXPECT_EQ(answer, 10);
}

// An instance that holds the lock and listens only later (it is starting)
// is waited for, asked and seen to end.
TEST_F(SingleInstance, QuitWaitsForAStartingInstanceToTakeTheMessage) {
  std::string folder = runtime_folder();
  int locked[2];
  int go[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    char byte = lock.acquire(folder, kInstanceName) == InstanceLock::Result::Acquired ? '1' : '0';
    (void)!write(locked[1], &byte, 1);
    (void)!read(go[0], &byte, 1);
    InstanceServer server;
    if (!server.listen(folder, kInstanceName)) _exit(2);
    exit_on_message(server, InstanceMessage::Quit, 500);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  // Asked while the instance takes no messages yet; it listens meanwhile.
  std::thread later([&] {
    usleep(200000);
    (void)!write(go[1], "g", 1);
  });
  bool reached = false;
  EXPECT_EQ(ask_instance_to_quit(folder, kInstanceName, &reached), 10);
  EXPECT_TRUE(reached);
  later.join();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], go[0], go[1]}) close(fd);
}

// The kernel reports who sent each datagram; another user's are dropped
// even when the folder would let them through.
TEST_F(SingleInstance, MessagesFromAnotherUserAreDropped) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  std::string folder = runtime_folder();
  InstanceServer server;
  ASSERT_TRUE(server.listen(folder, kInstanceName));
  chmod(root_.c_str(), 0755);
  chmod(path("run").c_str(), 0755);
  chmod(folder.c_str(), 0755);
  chmod((folder + "/Quillop.sock").c_str(), 0777);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    const MessageSent sent = send_instance_message(folder, kInstanceName, InstanceMessage::Quit);
    _exit(sent == MessageSent::Queued ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the datagram was not sent";
  EXPECT_TRUE(drain(server).empty());
}

}  // namespace
}  // namespace tavik
