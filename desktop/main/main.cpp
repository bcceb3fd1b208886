// The desktop program's entry: one-shot modes, the single instance, the
// data folder and log, then the shell object until the user quits.

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/platform_services.h"
#include "core/version.h"
#include "desktop/process/bounded_steps.h"
#include "desktop/process/data_folder.h"
#include "desktop/process/desktop_notice.h"
#include "desktop/process/early_lines.h"
#include "desktop/process/diag_report.h"
#include "desktop/process/display_probe.h"
#include "desktop/process/log_file.h"
#include "desktop/window/app_identity.h"
#include "desktop/window/monitor_info.h"
#include "desktop/process/options.h"
#include "desktop/process/runtime_files.h"
#include "desktop/process/session_peers.h"
#include "desktop/process/single_instance.h"
#include "desktop/process/termination_signals.h"
#include "desktop/process/toolkit_messages.h"
#include "desktop/process/xdg_folders.h"
#include "desktop/tavik.h"
#include "desktop/tray/tray_icon_theme.h"
#include "platform/data_folder.h"
#include "platform/process_pipe.h"
#include "platform/signals.h"
#include "platform/system_zone.h"
#include "platform/user_environment.h"

namespace {

using namespace tavik;

// Without the lock no second start could find this one.
constexpr int kExitNoLock = 4;

// Held from becoming the instance until the process ends. Taken and let
// go by one party at a time: an end that comes from the termination watch
// while the main thread takes one waits for it a bounded time.
InstanceLock g_instance_lock;
InstanceLock g_older_instance_lock;
std::mutex g_locks_mutex;

InstanceLock::Result take_lock(InstanceLock& lock, const std::string& folder, const char* name) {
  const std::lock_guard<std::mutex> guard(g_locks_mutex);
  return lock.acquire(folder, name);
}

std::atomic<Tavik*> g_shell{nullptr};  // set while the shell runs
std::thread::id g_main_thread;

[[noreturn]] void end_process(int code);

// The toolkit ends the process with exit(1) when the X server goes away, as
// a session without a session manager ends; the static destructors would
// then run under the worker threads, and the runtime folder would keep the
// socket. Ended from the main thread, it ends the usual way instead.
void end_with_the_display() {
  Tavik* shell = g_shell.load();
  if (shell == nullptr || std::this_thread::get_id() != g_main_thread) return;
  sim::log_printf(
      "shell: the toolkit ends the program (its display went away)\n");
  shell->end_without_display();
  end_process(0);
}

// Their files go with them; the kernel would only drop the locks.
void release_locks() {
  const std::lock_guard<std::mutex> guard(g_locks_mutex);
  g_older_instance_lock.release();
  g_instance_lock.release();
}

// Set by the first thread that ends the process; the main thread's code
// is set before, for the watch that finds it ending.
std::atomic<bool> g_ending{false};
std::atomic<int> g_main_end_code{0};

// A stalled disk or a lock the held main thread keeps (the error stream's,
// the runtime files') must not hold this end: its line, the flush, and the
// runtime files with the locks get this long, each on a thread of its own;
// what has not finished by then is left undone.
constexpr auto kHeldEndStepsMs = std::chrono::milliseconds(200);

void write_line(const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A termination signal that the main thread could not take up in time, a
// main thread held after taking it up, or one held in a quit or in the
// shutdown past its bound, ends here, on the watch's thread.
// Before the shell runs there is nothing to save, and no log to say it in.
// A main thread whose own end began first and is held there (a flush into
// a full pipe, a stalled runtime folder) is ended with its own code.
[[noreturn]] void end_while_held(const char* why) {
  const auto deadline = std::chrono::steady_clock::now() + kHeldEndStepsMs;
  const bool main_ending = g_ending.exchange(true);
  std::vector<std::function<void()>> steps;
  // Not through the error stream's lock, which the main thread may hold.
  if (g_shell.load() != nullptr) {
    steps.emplace_back([line = "shell: " + std::string(why) + "\n"] { write_line(line); });
  }
  // The error stream writes at once; its lock may be the held thread's.
  steps.emplace_back([] { std::fflush(stdout); });
  steps.emplace_back([] {
    remove_runtime_files();
    release_locks();
  });
  sim::end_all_children();
  run_steps_until(std::move(steps), deadline);
  std::_Exit(main_ending ? g_main_end_code.load() : 0);
}

// Every other way out ends here. Worker threads may still run (transports,
// the audio opener), so static destructors must not: they would pull
// objects away from under those threads. Once the watch ends the process,
// it ends it alone.
[[noreturn]] void end_process(int code) {
  g_main_end_code.store(code);
  if (g_ending.exchange(true)) {
    for (;;) ::pause();
  }
  sim::end_all_children();  // a download still running must not outlive the program
  std::fflush(nullptr);
  // While the lock is held, nothing at these paths is another instance's.
  remove_runtime_files();
  release_locks();
  std::_Exit(code);
}

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The shell scales the character itself from each monitor's DPI, as a
// per-monitor aware program does, so Qt must work in device pixels.
void use_device_pixels() { qputenv("QT_ENABLE_HIGHDPI_SCALING", "0"); }

// Qt's own loop rather than GLib's: nothing here runs on GLib's, and each
// wake-up of it costs more (its sources are prepared, polled, checked and
// dispatched in turn).
void use_own_event_loop() { qputenv("QT_NO_GLIB", "1"); }

// Lines for the log, which opens only after the toolkit has started.
std::vector<std::string> g_session_notes;
// The session manager's address, for the shell's own client.
std::string g_session_manager;
// The client id the session handed this start, for the same.
std::string g_autostart_id;

// The toolkit would connect to the session manager and the session bus as
// it starts, and wait on either for ever: it gets only a bus that answers,
// and never the session manager, which the shell's own client takes.
void settle_session_peers_for_the_toolkit() {
  g_session_manager = take_session_manager();
  g_session_notes = settle_session_bus(bus_registered_on_display());
  if (!g_session_manager.empty()) {
    const std::string authority = settle_ice_authority();
    if (!authority.empty()) g_session_notes.push_back(authority);
  }
}

// Where the session names no runtime folder, the toolkit would choose one
// of its own and say so on the terminal: it takes the program's instead.
// What the program starts keeps the user's environment, without it.
void share_runtime_folder() {
  if (!session_runtime_folder().empty()) return;
  const std::string folder = runtime_folder();
  if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// A start that a termination signal reached before its loop ends here, as
// long as it has read and changed nothing.
void end_if_asked_to() {
  if (termination_requested() && take_up_termination()) end_process(0);
}

void log_session_notes() {
  for (const std::string& note : g_session_notes) sim::log_printf("%s\n", note.c_str());
}

const Options* g_diag_options = nullptr;

// The toolkit could not reach the display the probe had reached: the
// report as without a display.
[[noreturn]] void print_diag_without_display() {
  print(diag_report(*g_diag_options, {}));
  end_process(0);
}

int print_diag(int argc, char** argv, const Options& options) {
  std::vector<MonitorInfo> monitors;
  if (prepare_display(argc, argv) == DisplayKind::Ready) {
    static int qt_argc = argc;
    use_device_pixels();
    settle_session_peers_for_the_toolkit();
    share_runtime_folder();
    g_diag_options = &options;
    watch_toolkit_start(print_diag_without_display);
    new QGuiApplication(qt_argc, argv);  // lives until the process ends
    toolkit_started();
    release_display_probe();
    monitors = list_monitors();
  }
  print(diag_report(options, monitors));
  return 0;
}

const EarlyLines* g_lines = nullptr;

// Also where the toolkit cannot connect to the display the probe has just
// reached: an X server that refused it, or went away.
[[noreturn]] void end_without_display() {
  if (display_refused()) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "quillop: %s%s%s\n", g_lines->display_refused.before,
                 display == nullptr ? "" : display, g_lines->display_refused.after);
  } else {
    std::fprintf(stderr, "quillop: %s\n", g_lines->no_display);
  }
  end_process(3);
}

int quit_running_instances(const EarlyLines& lines) {
  bool reached = false;
  const int code = ask_instances_to_quit(runtime_folder(), &reached);
  if (code == 1) {
    std::fprintf(stderr, "quillop: %s\n", reached ? lines.quit_not_ended : lines.quit_no_answer);
  }
  return code;
}

enum class Start : uint8_t { Run, GiveWay, NoLock };

// GiveWay: another instance runs (it is told to come back), or the older
// build's instance would not end. NoLock: said on the terminal.
Start become_the_instance(const EarlyLines& lines) {
  // Watched before the lock files exist: a signal from here on ends the
  // start the usual way and takes them with it.
  watch_termination_signals(end_while_held);
  LockProblem problem;
  const std::string folder = runtime_folder(&problem);
  InstanceLock::Result result = take_lock(g_instance_lock, folder, kInstanceName);
  if (result == InstanceLock::Result::Held) {
    // One started at the same moment may not listen yet. One whose queue
    // is full is stopped or hung: the message is dropped, as a posted one
    // that finds no room, and this start ends all the same.
    bool back = wait_until_reachable(folder, kInstanceName, kReachWaitMs) &&
                send_instance_message(folder, kInstanceName, InstanceMessage::ComeBack) ==
                    MessageSent::Queued;
    tell_terminal_already_running(back, lines);
    return Start::GiveWay;
  }
  if (result == InstanceLock::Result::Failed) {
    if (!folder.empty()) problem = g_instance_lock.problem();
    std::fprintf(stderr, "quillop: %s: %s\n", lines.no_lock,
                 lock_problem_text(problem, lines).c_str());
    return Start::NoLock;
  }
  name_runtime_files({instance_socket_path(folder, kInstanceName), tray_icon_folder(folder)});
  // The program's own folder is the toolkit's and the sound library's as
  // well (share_runtime_folder), and the sound library leaves its folder.
  if (session_runtime_folder().empty()) name_runtime_leftover(folder + "/pulse");
  if (take_lock(g_older_instance_lock, folder, kOlderInstanceName) == InstanceLock::Result::Held) {
    if (ask_instance_to_quit(folder, kOlderInstanceName) == 1) return Start::GiveWay;
    take_lock(g_older_instance_lock, folder, kOlderInstanceName);
  }
  return Start::Run;
}

bool open_data_folder_and_log(const Options& options) {
  bool named = !options.data.empty();
  std::string folder = named ? options.data : data_folder();
  const std::string entered = enter_data_folder(folder, named);
  if (entered.empty()) return false;
  // A copy of the terminal: the shared-folder line goes there as well, and
  // only once the log is open, as a start that ends here says nothing.
  const int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const bool opened = open_log();
  if (opened && named) sim::warn_if_shared(entered, terminal);
  if (terminal >= 0) ::close(terminal);
  return opened;
}

// Started from a launcher, no one reads the terminal: the log and, where
// the session has a notification service, a notification say it as well.
[[noreturn]] void refuse_wayland_only(int argc, char** argv, const Options& options) {
  const EarlyLines& lines = early_lines(options.lang);
  const char* why = lines.wayland_only;
  std::fprintf(stderr, "quillop: %s\n", why);
  settle_session_peers_for_the_toolkit();
  if (open_data_folder_and_log(options)) {
    sim::log_printf("shell: %s\n", why);
    log_session_notes();
  }
  share_runtime_folder();
  static int qt_argc = argc;
  new QCoreApplication(qt_argc, argv);  // lives until the process ends
  std::string sentence = std::string(why) + ".";
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  show_desktop_notice(lines.not_started, sentence);
  end_process(3);
}

}  // namespace

int main(int argc, char** argv) {
  // The session's id for this start is the program's alone.
  g_autostart_id = take_autostart_id();
  // Before the program sets anything for itself: what it starts gets this.
  sim::keep_user_environment();
  const std::string refused_zone_file = sim::run_on_utc_if_the_zone_file_is_refused();
  sim::ignore_sigpipe();

  Options options = parse_options(argc, argv, sim::sim_options());
  if (options.help) {
    print(usage_text(data_folder()));
    end_process(0);
  }
  if (options.version) {
    print(std::string(vormelind::kDesktopVersion) + "\n");
    end_process(0);
  }
  if (options.diag) end_process(print_diag(argc, argv, options));
  const EarlyLines& lines = early_lines(options.lang);
  g_lines = &lines;
  if (options.quit) end_process(quit_running_instances(lines));

  const Start start = become_the_instance(lines);
  if (start == Start::GiveWay) end_process(0);
  if (start == Start::NoLock) end_process(kExitNoLock);
  end_if_asked_to();
  // Said on the terminal, before the error stream becomes the log.
  DisplayKind display = prepare_display(argc, argv);
  if (display == DisplayKind::WaylandOnly) refuse_wayland_only(argc, argv, options);
  if (display == DisplayKind::Missing) end_without_display();

  static int qt_argc = argc;
  use_device_pixels();
  use_own_event_loop();
  settle_session_peers_for_the_toolkit();
  share_runtime_folder();
  end_if_asked_to();
  char** qt_argv = with_window_class(qt_argc, argv);
  watch_toolkit_start(end_without_display);
  auto* application = new QApplication(qt_argc, qt_argv);  // lives until the process ends
  toolkit_started();
  release_display_probe();
  application->setQuitOnLastWindowClosed(false);
  name_windows();
  end_if_asked_to();

  keep_toolkit_messages_out_of_log();
  if (!open_data_folder_and_log(options)) end_process(2);
  log_session_notes();
  if (!refused_zone_file.empty()) {
    sim::log_printf("zone: %s is no zone file that can be read; running on UTC\n",
                    refused_zone_file.c_str());
  }

  auto* shell = new Tavik();  // never destroyed: the process ends around it
  shell->session_manager = g_session_manager;
  shell->autostart_id = g_autostart_id;
  g_main_thread = std::this_thread::get_id();
  g_shell = shell;
  std::atexit(end_with_the_display);
  const int code = shell->run(options);
  // The held ends say their time too: the whole end is bounded either way.
  if (termination_requested()) {
    sim::log_printf("shell: ended in order, %lld ms after the signal\n", ms_since_termination());
  } else if (const uint32_t died_ms = shell->session_times().died_ms; died_ms != 0) {
    sim::log_printf("shell: ended in order, %u ms after the session's end\n",
                    sim::millis() - died_ms);
  }
  end_process(code);
}
