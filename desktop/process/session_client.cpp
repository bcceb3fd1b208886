#include "desktop/process/session_client.h"

#include <X11/SM/SMlib.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/platform_services.h"
#include "desktop/process/session_peers.h"
#include "desktop/process/termination_signals.h"
#include "platform/program_path.h"

namespace tavik {

struct SessionClient::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  // Nothing is unsaved: the start is on and has changed no document.
  bool nothing_unsaved = false;
  bool save_asked = false;
  // Each save request has its number; the answer names the one it saved.
  uint32_t save_round = 0;
  uint32_t taken_round = 0;
  uint32_t saved_round = 0;
  uint32_t answered_round = 0;
  bool save_written = false;
  bool end_asked = false;
  bool stopping = false;
  bool finished = false;
  Times times;
  pthread_t thread{};
  int request_fd = -1;  // the main thread's: a request waits
  int stop_fd = -1;     // the thread's: leave the session
};

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// At login the session manager is busy starting the session's other
// programs: the probe and the registration have this long in all.
constexpr milliseconds kJoinTime{30000};
// Once joined, each answer.
constexpr milliseconds kAnswerTime{1000};
// Once an answer is late, the alarm comes again this often, so that a read
// begun after the first one is cut short too.
constexpr milliseconds kAlarmRepeat{50};
// How long the session waits for the main thread to save.
constexpr milliseconds kSaveWait{5000};
constexpr milliseconds kGoodbyeWait{300};

int alarm_signal() { return SIGRTMIN + 1; }

// Does nothing: its coming makes a blocked read or write return (EINTR),
// which the library takes as the connection failing.
void on_alarm(int) {}

void signal_fd(int fd) {
  const uint64_t one = 1;
  ssize_t written = ::write(fd, &one, sizeof one);
  static_cast<void>(written);
}

void drain_fd(int fd) {
  uint64_t count = 0;
  ssize_t got = ::read(fd, &count, sizeof count);
  static_cast<void>(got);
}

// A signal to the calling thread alone, a time after it is armed and then
// every kAlarmRepeat until disarmed: the library waits for each answer in a
// blocking read of its own, without a time limit.
class Alarm {
 public:
  Alarm() {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = alarm_signal();
    event._sigev_un._tid = ::gettid();
    made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  }
  ~Alarm() {
    if (made_) ::timer_delete(timer_);
  }
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;

  bool made() const { return made_; }
  void arm(milliseconds first = kAnswerTime) {
    set(std::max(first, milliseconds(1)), kAlarmRepeat);
  }
  void arm_until(Clock::time_point deadline) {
    arm(std::chrono::ceil<milliseconds>(deadline - Clock::now()));
  }
  void disarm() { set(milliseconds(0), milliseconds(0)); }

 private:
  static timespec spec(milliseconds time) {
    return {static_cast<time_t>(time.count() / 1000), static_cast<long>(time.count() % 1000) * 1000000};
  }
  void set(milliseconds first, milliseconds then) {
    if (!made_) return;
    itimerspec when{spec(then), spec(first)};
    ::timer_settime(timer_, 0, &when, nullptr);
  }

  timer_t timer_{};
  bool made_ = false;
};

bool leaving(SessionClient::Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  return shared.stopping;
}

// What the callbacks reach; lives on the thread's stack while it talks.
struct Talk {
  SessionClient::Shared& shared;
  Alarm& alarm;
  bool died = false;
};

// The libraries' errors come here instead of their default handlers, which
// print and end the process. The thread looks at the flag after each message.
thread_local bool t_failed = false;

void on_io_error(IceConn) { t_failed = true; }

void on_ice_error(IceConn, Bool, int, unsigned long, int, int severity, IcePointer) {
  if (severity != IceCanContinue) t_failed = true;
}

void on_sm_error(SmcConn, Bool, int, unsigned long, int, int severity, SmPointer) {
  if (severity != IceCanContinue) t_failed = true;
}

// Every save is answered once the main thread has saved, or has had its
// time: saved only when the main thread wrote the documents for this very
// request, else the protocol's "not saved". While the start is on and
// nothing is unsaved, at once as saved. Nothing here writes to the log,
// which a stalled disk may hold: the main thread says what went wrong once
// it has saved.
void on_save_yourself(SmcConn connection, SmPointer data, int, Bool, int, Bool) {
  Talk& talk = *static_cast<Talk*>(data);
  SessionClient::Shared& shared = talk.shared;
  talk.alarm.disarm();
  bool written = false;
  {
    std::unique_lock<std::mutex> lock(shared.mutex);
    if (shared.nothing_unsaved) {
      written = true;
    } else {
      const uint32_t round = ++shared.save_round;
      shared.save_asked = true;
      signal_fd(shared.request_fd);
      const bool answered = shared.changed.wait_for(lock, kSaveWait, [&] {
        return shared.saved_round == round || shared.stopping;
      }) && shared.saved_round == round;
      written = answered && shared.save_written;
      shared.answered_round = round;
    }
  }
  talk.alarm.arm();
  SmcSaveYourselfDone(connection, written ? True : False);
}

// The main thread may be held (in a save on a stalled disk): the end's
// bound starts here, unless an end already runs.
void on_die(SmcConn, SmPointer data) {
  Talk& talk = *static_cast<Talk*>(data);
  talk.died = true;
  begin_end_stretch_unless_ending(EndStretch::Quitting);
  std::lock_guard<std::mutex> lock(talk.shared.mutex);
  talk.shared.times.died_ms = std::max<uint32_t>(sim::millis(), 1);
  talk.shared.end_asked = true;
  signal_fd(talk.shared.request_fd);
}

void ignore_notice(SmcConn, SmPointer) {}

std::string user_name() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(::getuid());
}

// What the protocol asks of every client. "Start at login" starts the
// program: a session the manager restores must not start it again.
void set_properties(SmcConn connection) {
  std::string program = sim::program_path();
  if (program.empty()) program = "quillop";
  std::string user = user_name();
  char never = SmRestartNever;
  SmPropValue program_value{static_cast<int>(program.size()), program.data()};
  SmPropValue user_value{static_cast<int>(user.size()), user.data()};
  SmPropValue never_value{1, &never};
  char clone_name[] = SmCloneCommand;
  char program_name[] = SmProgram;
  char restart_name[] = SmRestartCommand;
  char user_id_name[] = SmUserID;
  char style_name[] = SmRestartStyleHint;
  char list[] = SmLISTofARRAY8;
  char array[] = SmARRAY8;
  char card[] = SmCARD8;
  SmProp clone{clone_name, list, 1, &program_value};
  SmProp program_prop{program_name, array, 1, &program_value};
  SmProp restart{restart_name, list, 1, &program_value};
  SmProp user_id{user_id_name, array, 1, &user_value};
  SmProp style{style_name, card, 1, &never_value};
  SmProp* properties[] = {&clone, &program_prop, &restart, &user_id, &style};
  SmcSetProperties(connection, 5, properties);
}

// The registration: its answer waits until `deadline` at most.
// `previous_id`: the id the session gave this start, as the autostart
// convention hands it (empty: none). `failure`: the line that says why it
// failed, unless the program is leaving.
SmcConn join(const std::string& id, const std::string& previous_id, Clock::time_point deadline,
             Talk& talk, std::string& failure) {
  SmcCallbacks callbacks{};
  callbacks.save_yourself.callback = on_save_yourself;
  callbacks.save_yourself.client_data = &talk;
  callbacks.die.callback = on_die;
  callbacks.die.client_data = &talk;
  callbacks.save_complete.callback = ignore_notice;
  callbacks.shutdown_cancelled.callback = ignore_notice;
  const unsigned long mask = SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                             SmcShutdownCancelledProcMask;
  std::string ids = id;
  std::string previous = previous_id;
  char error[256] = "";
  char* client_id = nullptr;
  talk.alarm.arm_until(deadline);
  // A previous id the session manager does not know is dropped by the
  // library, which then registers anew.
  char* previous_or_none = previous.empty() ? nullptr : previous.data();
  SmcConn connection = SmcOpenConnection(ids.data(), nullptr, SmProtoMajor, SmProtoMinor, mask,
                                         &callbacks, previous_or_none, &client_id, sizeof error, error);
  if (connection != nullptr) set_properties(connection);
  talk.alarm.disarm();
  std::free(client_id);
  if (connection != nullptr) return connection;
  failure = "session: the session manager at " + id +
            (Clock::now() >= deadline ? std::string(" is not answering; not used")
                                      : " failed (" + std::string(error) + "); not used");
  return nullptr;
}

// Leaves the session, telling the session manager when it still listens.
void leave(SmcConn connection, Alarm& alarm) {
  alarm.arm();
  SmcCloseConnection(connection, 0, nullptr);
  alarm.disarm();
}

// Takes the session's messages until the session ends, the session manager
// fails or the program leaves.
void take_part(SmcConn connection, Talk& talk) {
  IceConn ice = SmcGetIceConnection(connection);
  for (;;) {
    pollfd fds[] = {{IceConnectionNumber(ice), POLLIN, 0}, {talk.shared.stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) break;
    talk.alarm.arm();
    const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
    talk.alarm.disarm();
    if (status == IceProcessMessagesConnectionClosed) return;  // the library freed it
    if ((status == IceProcessMessagesIOError || t_failed) && !leaving(talk.shared)) {
      sim::log_printf("session: the session manager stopped answering; going on without it\n");
      break;
    }
    if (talk.died) break;
  }
  leave(connection, talk.alarm);
}

void note_time(SessionClient::Shared& shared, uint32_t SessionClient::Times::*when) {
  const uint32_t now = std::max<uint32_t>(sim::millis(), 1);
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.times.*when = now;
}

// The probe and the registration share one wait; a stop ends either at
// once, and the program leaving says nothing of them.
void talk_to_session_manager(std::shared_ptr<SessionClient::Shared> shared, std::string ids,
                             std::string previous_id) {
  const Clock::time_point deadline = Clock::now() + kJoinTime;
  note_time(*shared, &SessionClient::Times::began_ms);
  std::string failure;
  Alarm alarm;
  // The probe's own waits end by the deadline; the alarm cuts its reading
  // of the cookie on a disk that does not answer.
  alarm.arm_until(deadline);
  const std::string id = answering_session_manager(ids, deadline, shared->stop_fd, failure);
  alarm.disarm();
  if (!id.empty() && alarm.made() && !leaving(*shared)) {
    Talk talk{*shared, alarm};
    SmcConn connection = join(id, previous_id, deadline, talk, failure);
    if (connection != nullptr) {
      note_time(*shared, &SessionClient::Times::joined_ms);
      take_part(connection, talk);
    }
  }
  if (!failure.empty() && !leaving(*shared)) {
    sim::log_printf("%s\n", failure.c_str());
    note_time(*shared, &SessionClient::Times::unused_ms);
  }
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->finished = true;
  shared->changed.notify_all();
}

}  // namespace

SessionClient::SessionClient() : shared_(std::make_shared<Shared>()) {}

SessionClient::~SessionClient() = default;

void SessionClient::start(const std::string& network_ids, const std::string& previous_id,
                          bool unsaved) {
  if (network_ids.empty() || shared_->request_fd >= 0) return;
  shared_->nothing_unsaved = !unsaved;
  shared_->request_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  shared_->stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (shared_->request_fd < 0 || shared_->stop_fd < 0) {
    // Without both there is no client: nothing is left open.
    for (int* fd : {&shared_->request_fd, &shared_->stop_fd}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    return;
  }
  // Never echoed: it may be anything.
  std::string previous = previous_id;
  if (!previous.empty() && !usable_client_id(previous)) {
    sim::log_printf("session: DESKTOP_AUTOSTART_ID is no id a session hands out; joining afresh\n");
    previous.clear();
  }
  IceSetIOErrorHandler(on_io_error);
  IceSetErrorHandler(on_ice_error);
  SmcSetErrorHandler(on_sm_error);
  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: the blocked call must return
  sigaction(alarm_signal(), &action, nullptr);
  // The termination signals stay the main thread's; the new thread takes
  // only its alarm.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread talker([shared = shared_, network_ids, previous] {
    block_signals_but_faults(alarm_signal());
    talk_to_session_manager(shared, network_ids, previous);
  });
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->thread = talker.native_handle();
  }
  talker.detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int SessionClient::request_fd() const { return shared_->request_fd; }

SessionClient::Times SessionClient::times() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->times;
}

void SessionClient::started() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->nothing_unsaved = false;
}

bool SessionClient::take_save() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->request_fd >= 0) drain_fd(shared_->request_fd);
  const bool asked = shared_->save_asked;
  shared_->save_asked = false;
  if (asked) shared_->taken_round = shared_->save_round;
  return asked;
}

void SessionClient::saved(bool written) {
  bool late = false;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Answered before this, the session heard "not saved".
    late = shared_->answered_round == shared_->taken_round;
    shared_->saved_round = shared_->taken_round;
    shared_->save_written = written;
    shared_->changed.notify_all();
  }
  if (late) {
    sim::log_printf("session: the main thread did not save in time; the session was told so\n");
  } else if (!written) {
    sim::log_printf("session: the documents could not be saved; the session is told so\n");
  }
}

bool SessionClient::take_end() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  const bool asked = shared_->end_asked;
  shared_->end_asked = false;
  return asked;
}

void SessionClient::stop() {
  if (shared_->stop_fd < 0) return;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stopping = true;
  signal_fd(shared_->stop_fd);
  shared_->changed.notify_all();
  // A wait for an answer ends at once; the thread runs until it says it
  // has finished, which it does under this lock. A signal that comes
  // between the library's calls cuts none of them: it comes again.
  const auto until = Clock::now() + kGoodbyeWait;
  while (!shared_->finished && Clock::now() < until) {
    pthread_kill(shared_->thread, alarm_signal());
    shared_->changed.wait_for(lock, kAlarmRepeat, [&] { return shared_->finished; });
  }
}

}  // namespace tavik
