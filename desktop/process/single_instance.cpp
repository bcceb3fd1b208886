#include "desktop/process/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "desktop/process/termination_signals.h"
#include "desktop/process/xdg_folders.h"
#include "platform/user_environment.h"

namespace tavik {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr int kQuitPollMs = 20;
constexpr int kReachPollMs = 10;
constexpr int kMaxMessagesPerPoll = 32;
constexpr int kLockAttempts = 8;
constexpr size_t kMaxMessageBytes = 16;
constexpr size_t kMaxLockTextBytes = 16;
constexpr std::string_view kComeBackWord = "back";
constexpr std::string_view kQuitWord = "quit";

std::string lock_path(const std::string& folder, const std::string& name) {
  return folder + "/" + name + ".lock";
}

bool fill_address(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The address of an instance's socket. A socket's name holds no more than
// 107 bytes, which a deep runtime folder passes: its socket is then named
// through a descriptor of the folder, held while the address is in use.
class InstanceAddress {
 public:
  InstanceAddress(const std::string& folder, const std::string& name) {
    if (folder.empty()) return;
    if (fill_address(instance_socket_path(folder, name), address_)) {
      usable_ = true;
      return;
    }
    folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) return;
    const std::string through = "/proc/self/fd/" + std::to_string(folder_fd_);
    // Without /proc the short name leads nowhere, or somewhere else.
    struct stat named {};
    struct stat held {};
    usable_ = ::stat(through.c_str(), &named) == 0 && ::fstat(folder_fd_, &held) == 0 &&
              named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
              fill_address(through + "/" + name + ".sock", address_);
  }
  ~InstanceAddress() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
  }
  InstanceAddress(const InstanceAddress&) = delete;
  InstanceAddress& operator=(const InstanceAddress&) = delete;

  bool usable() const { return usable_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof address_; }

 private:
  sockaddr_un address_{};
  int folder_fd_ = -1;
  bool usable_ = false;
};

// A folder that only this user can enter. One in a shared place (the temp
// folder) that someone else made first, or that is a link, is refused.
LockProblem private_folder_problem(const std::string& path) {
  if (::mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    return {LockCause::CannotMakeFolder, path, errno};
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {LockCause::CannotLookAt, path, errno};
  if (S_ISLNK(info.st_mode)) return {LockCause::FolderIsLink, path};
  if (!S_ISDIR(info.st_mode)) return {LockCause::NotAFolder, path};
  if (info.st_uid != ::getuid()) return {LockCause::ForeignFolder, path};
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), kFolderMode) != 0) {
    return {LockCause::CannotMakePrivate, path, errno};
  }
  return {};
}

// Never through a link, and never waiting for a FIFO's other end.
constexpr int kLockOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

LockProblem lock_file_problem(const std::string& path) {
  if (errno == ELOOP) return {LockCause::FileIsLink, path};
  if (errno == EISDIR) return {LockCause::FileIsFolder, path};
  return {LockCause::CannotMakeFile, path, errno};
}

bool is_regular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Only such a file is named: another name of a hard link is a file of the
// user's, which naming would overwrite.
bool is_lock_file_of_its_own(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// A holder removes the lock file before it lets go, so a lock won on a file
// that is no longer at the path guards nothing.
bool still_at_path(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

enum class Taken : uint8_t {
  Won,
  Held,    // by another process
  Gone,    // no longer at the path: its holder ended meanwhile
  Failed,
};

struct Take {
  Taken outcome = Taken::Failed;
  LockProblem problem;  // when it failed
};

Take take(int fd, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return {Taken::Held, {}};
    return {Taken::Failed, {LockCause::CannotLock, path, errno}};
  }
  return {still_at_path(fd, path) ? Taken::Won : Taken::Gone, {}};
}

// Puts a file of our own in place of the one locked at `fd`, which stays
// locked while it goes, so that no other start takes it meanwhile. On
// success `fd` is the new file's.
Take take_anew(int& fd, const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    return {Taken::Failed, {LockCause::CannotReplaceFile, path, errno}};
  }
  const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kLockOpenFlags, kFileMode);
  if (made < 0) {
    // Another start made one meanwhile; it is tried as any other.
    if (errno == EEXIST) return {Taken::Gone, {}};
    return {Taken::Failed, {LockCause::CannotMakeFile, path, errno}};
  }
  ::close(fd);
  fd = made;
  return take(fd, path);
}

// The runtime folder is this user's own and the name is ours, so whatever
// sits there is a leftover; a folder goes with what it holds.
void remove_anything_at(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  std::error_code ignored;
  if (S_ISDIR(info.st_mode)) {
    std::filesystem::remove_all(path, ignored);
  } else {
    ::unlink(path.c_str());
  }
}

// The lock's file names the build that holds it. A reader between the two
// steps sees an empty file, and looks again.
void name_this_build(int fd) {
  const std::string_view word = kInstanceName;
  if (::ftruncate(fd, 0) != 0) return;
  (void)!::pwrite(fd, word.data(), word.size(), 0);
}

bool lock_names_this_build(const std::string& folder, const std::string& name) {
  int fd = ::open(lock_path(folder, name).c_str(), O_RDONLY | kLockOpenFlags);
  if (fd < 0) return false;
  char text[kMaxLockTextBytes];
  const ssize_t length = ::pread(fd, text, sizeof text, 0);
  ::close(fd);
  return length > 0 && std::string_view(text, static_cast<size_t>(length)) == kInstanceName;
}

std::string_view message_word(InstanceMessage message) {
  return message == InstanceMessage::Quit ? kQuitWord : kComeBackWord;
}

}  // namespace

std::string instance_socket_path(const std::string& folder, const std::string& name) {
  return folder + "/" + name + ".sock";
}

std::string runtime_folder(LockProblem* problem) {
  // The session's, whatever the program set for its toolkit since.
  const std::string runtime = session_runtime_folder();
  std::string folder;
  if (!runtime.empty()) {
    folder = runtime + "/quillop";
  } else {
    const std::string temp = sim::user_variable("TMPDIR");
    std::string base = temp.starts_with('/') ? temp : "/tmp";
    folder = base + "/quillop-" + std::to_string(::getuid());
  }
  LockProblem wrong = private_folder_problem(folder);
  if (problem != nullptr) *problem = wrong;
  return wrong.cause == LockCause::None ? folder : std::string();
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::fail(LockProblem problem) {
  problem_ = std::move(problem);
  return Result::Failed;
}

InstanceLock::Result InstanceLock::acquire(const std::string& folder, const std::string& name) {
  release();
  problem_ = {};
  if (folder.empty()) return fail({LockCause::NoRuntimeFolder, {}});
  // A holder that other starts could never reach would hold its lock deaf.
  if (!InstanceAddress(folder, name).usable()) {
    return fail({LockCause::SocketNameTooLong, instance_socket_path(folder, name)});
  }
  std::string path = lock_path(folder, name);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Close-on-exec: a child (curl) must not keep the lock after we end.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kLockOpenFlags, kFileMode);
    if (fd < 0) return fail(lock_file_problem(path));
    Take taken = take(fd, path);
    if (taken.outcome == Taken::Won && !is_lock_file_of_its_own(fd)) {
      taken = take_anew(fd, path);
    }
    if (taken.outcome == Taken::Won) {
      name_this_build(fd);
      fd_ = fd;
      path_ = path;
      return Result::Acquired;
    }
    ::close(fd);
    if (taken.outcome == Taken::Held) return Result::Held;
    if (taken.outcome == Taken::Failed) return fail(taken.problem);
  }
  return fail({LockCause::KeepsBeingReplaced, path});
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  // Removed while still held: whoever opened it meanwhile finds it gone.
  ::unlink(path_.c_str());
  ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

bool instance_running(const std::string& folder, const std::string& name) {
  if (folder.empty()) return false;
  int fd = ::open(lock_path(folder, name).c_str(), O_RDONLY | kLockOpenFlags);
  if (fd < 0) return false;
  bool held = is_regular(fd) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool instance_reachable(const std::string& folder, const std::string& name) {
  const InstanceAddress address(folder, name);
  if (!address.usable()) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A datagram socket connects only where someone is bound: a stale path refuses.
  bool bound = ::connect(fd, address.get(), address.size()) == 0;
  ::close(fd);
  return bound;
}

bool wait_until_reachable(const std::string& folder, const std::string& name, uint32_t wait_ms) {
  // A first start takes the lock long before it listens: it sets up the
  // display and its window in between.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (!instance_reachable(folder, name)) {
    if (!instance_running(folder, name)) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kReachPollMs));
  }
  return true;
}

MessageSent send_instance_message(const std::string& folder, const std::string& name,
                                  InstanceMessage message) {
  const InstanceAddress address(folder, name);
  if (!address.usable()) return MessageSent::NoListener;
  // Non-blocking: a blocking send to an instance that takes nothing waits
  // for room in its queue for ever.
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return MessageSent::NoListener;
  const std::string_view word = message_word(message);
  ssize_t sent;
  do {
    sent = ::sendto(fd, word.data(), word.size(), MSG_NOSIGNAL, address.get(), address.size());
  } while (sent < 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (sent == static_cast<ssize_t>(word.size())) return MessageSent::Queued;
  return sent < 0 && error == EAGAIN ? MessageSent::QueueFull : MessageSent::NoListener;
}

int ask_instance_to_quit(const std::string& folder, const std::string& name, bool* reached) {
  if (reached != nullptr) *reached = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuitWaitMs);
  auto out_of_time = [&] {
    return std::chrono::steady_clock::now() >= deadline || termination_requested();
  };
  // This build holds the older build's name as well, so that the older
  // build cannot start beside it; that hold is no older instance to ask.
  auto no_instance = [&] {
    return !instance_running(folder, name) ||
           (name != kInstanceName && lock_names_this_build(folder, name));
  };
  // One that holds the lock and takes no messages yet may be starting: it
  // takes them once it runs. One whose queue is full may take them again
  // within the wait. One that never does is still running.
  while (send_instance_message(folder, name, InstanceMessage::Quit) != MessageSent::Queued) {
    if (no_instance()) return 0;
    if (out_of_time()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kReachPollMs));
  }
  if (reached != nullptr) *reached = true;
  // The lock goes with the process, so its release is the sign that it ended.
  while (instance_running(folder, name)) {
    if (out_of_time()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuitPollMs));
  }
  return 10;
}

int ask_instances_to_quit(const std::string& folder, bool* reached) {
  bool current_reached = false;
  bool older_reached = false;
  const int current = ask_instance_to_quit(folder, kInstanceName, &current_reached);
  const int older = ask_instance_to_quit(folder, kOlderInstanceName, &older_reached);
  if (reached != nullptr) *reached = current == 1 ? current_reached : older_reached;
  if (current == 1 || older == 1) return 1;
  return (current == 10 || older == 10) ? 10 : 0;
}

InstanceServer::~InstanceServer() {
  if (fd_ >= 0) ::close(fd_);
}

void InstanceServer::close() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool InstanceServer::listen(const std::string& folder, const std::string& name) {
  const InstanceAddress address(folder, name);
  std::string path = instance_socket_path(folder, name);
  if (!address.usable()) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  // With SO_PASSCRED the kernel attaches the sender's real ids to every datagram.
  bool ok = ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
  remove_anything_at(path);
  ok = ok && ::bind(fd, address.get(), address.size()) == 0;
  ok = ok && ::chmod(path.c_str(), kFileMode) == 0;
  if (!ok) {
    ::close(fd);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  return true;
}

void InstanceServer::poll(const std::function<void(InstanceMessage)>& handle) {
  if (fd_ < 0) return;
  for (int i = 0; i < kMaxMessagesPerPoll; ++i) {
    char text[kMaxMessageBytes];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec part{text, sizeof text};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t length = ::recvmsg(fd_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (length < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more waits
    }
    ucred sender{};
    bool has_sender = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
          c->cmsg_len == CMSG_LEN(sizeof sender)) {
        std::memcpy(&sender, CMSG_DATA(c), sizeof sender);
        has_sender = true;
      }
    }
    if (!has_sender || sender.uid != ::getuid()) continue;
    if ((header.msg_flags & MSG_TRUNC) != 0) continue;
    std::string_view word(text, static_cast<size_t>(length));
    if (word == kQuitWord) handle(InstanceMessage::Quit);
    if (word == kComeBackWord) handle(InstanceMessage::ComeBack);
  }
}

}  // namespace tavik
