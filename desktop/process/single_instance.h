#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One running instance per user: a lock file held with flock for the life
// of the process, and a datagram socket beside it on which the running
// instance takes "come back" and "quit" from other starts. Only datagrams
// whose kernel-reported sender has this process's user id are honoured.
// The files are NAME.lock and NAME.sock in the runtime folder; the instance
// removes its own as it ends. Nothing here waits on a full queue: a stopped
// or hung instance holds neither a second start nor a quit.
namespace tavik {

inline constexpr const char* kInstanceName = "Quillop";
inline constexpr const char* kOlderInstanceName = "Tavik";  // the older build
inline constexpr uint32_t kQuitWaitMs = 5000;
// How long a second start waits for a first one, started at the same
// moment, to take messages.
inline constexpr uint32_t kReachWaitMs = 5000;

enum class InstanceMessage : uint8_t { ComeBack, Quit };

// What keeps the lock from being made; the caller words it in its language.
enum class LockCause : uint8_t {
  None,
  NoRuntimeFolder,
  CannotMakeFolder,
  CannotLookAt,
  FolderIsLink,
  NotAFolder,
  ForeignFolder,
  CannotMakePrivate,
  FileIsLink,
  FileIsFolder,
  CannotMakeFile,
  CannotReplaceFile,
  CannotLock,
  KeepsBeingReplaced,
  SocketNameTooLong,  // and the system offers no shorter way to it
  Count,
};

struct LockProblem {
  LockCause cause = LockCause::None;
  std::string path;  // what is in the way
  int error = 0;     // the system's errno, where it gave one
};

// "$XDG_RUNTIME_DIR/quillop", else a folder of this user's own in the temp
// folder; created 0700. Empty when no safe folder can be had; `problem`
// then says why.
std::string runtime_folder(LockProblem* problem = nullptr);

// Where the instance of that name takes messages.
std::string instance_socket_path(const std::string& folder, const std::string& name);

// The lock of one instance name, held until the process ends.
class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  enum class Result : uint8_t { Acquired, Held, Failed };
  // Held: another process has it, whatever kind of file it is. An acquired
  // lock's file names this build, so that a lock this build holds under the
  // older build's name is told apart from the older build's own.
  Result acquire(const std::string& folder, const std::string& name);
  // Removes the lock file and lets go of it.
  void release();
  // Why the last acquire failed.
  const LockProblem& problem() const { return problem_; }

 private:
  Result fail(LockProblem problem);

  int fd_ = -1;
  std::string path_;
  LockProblem problem_;
};

// Whether a process holds the lock of that name; only a regular file is
// an instance's lock.
bool instance_running(const std::string& folder, const std::string& name);

// Whether an instance of that name takes messages (without sending one).
bool instance_reachable(const std::string& folder, const std::string& name);

// Waits up to wait_ms for the holder of the lock of that name to take
// messages; false when it does not, or lets go of the lock meanwhile.
bool wait_until_reachable(const std::string& folder, const std::string& name, uint32_t wait_ms);

enum class MessageSent : uint8_t {
  Queued,      // in the instance's queue
  QueueFull,   // the instance takes none (stopped or hung); not sent
  NoListener,  // nobody takes messages under that name
};

// Sends one message to the instance of that name, without waiting.
MessageSent send_instance_message(const std::string& folder, const std::string& name,
                                  InstanceMessage message);

// 0: no instance of that name runs (this build's hold on the older build's
// name is none); 10: it was asked to quit and ended within kQuitWaitMs;
// 1: it did not end in time, or held the lock all that time without taking
// the message (`reached` false), or this process was asked to end meanwhile.
int ask_instance_to_quit(const std::string& folder, const std::string& name,
                         bool* reached = nullptr);

// "--quit": this build's instance, then the older build's, each asked with
// a wait of its own. The exit code: 1 when one did not end (`reached` then
// says whether it took the message), else 10 when one ended, else 0.
int ask_instances_to_quit(const std::string& folder, bool* reached = nullptr);

// The running instance's end of the socket. Non-blocking; the shell polls it
// when its descriptor becomes readable.
class InstanceServer {
 public:
  InstanceServer() = default;
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  ~InstanceServer();

  // Call only while holding the name's lock: whatever is at the socket's
  // path (a stale socket, a file, a link, a folder) is replaced.
  bool listen(const std::string& folder, const std::string& name);
  int fd() const { return fd_; }
  // Hands every waiting message from this user to `handle`; others are dropped.
  void poll(const std::function<void(InstanceMessage)>& handle);
  // Stops listening and removes the socket; call while still holding the lock.
  void close();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tavik
