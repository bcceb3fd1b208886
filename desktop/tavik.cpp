#include "desktop/tavik.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "character/sound/sound_engine.h"
#include "core/deadline.h"
#include "core/platform_services.h"
#include "core/build_id.h"
#include "core/version.h"
#include "widgets/tile_types.h"
#include "app/app_device.h"
#include "character/character_registry.h"
#include "desktop/web/desktop_router.h"
#include "desktop/process/log_file.h"
#include "desktop/process/runtime_files.h"
#include "desktop/tray/menu_commands.h"
#include "desktop/window/monitor_info.h"
#include "desktop/process/termination_signals.h"
#include "desktop/web/test_api.h"
#include "platform/audio_service.h"
#include "platform/transports.h"
#include "ui/display.h"
#include "webapi/static_file.h"
#include "webapi/web_api.h"

namespace tavik {

uint32_t next_wait_ms(const LoopDue& due) {
  uint32_t wait = std::min({due.render_ms, due.app_ms, due.music_ms, due.housekeeping_ms,
                            due.audio_ms, due.cursor_ms, due.display_ms});
  if (due.animating) wait = std::min(wait, kAnimatingWaitMs);
  return std::clamp(wait, uint32_t{1}, kHousekeepingMs);
}

uint32_t display_change_due_in(bool changed, uint32_t changed_ms, uint32_t now_ms, bool dragging) {
  if (!changed || dragging) return kNothingDue;
  uint32_t elapsed = now_ms - changed_ms;
  return elapsed > kDisplaySettleMs ? 0 : kDisplaySettleMs + 1 - elapsed;
}

bool start_settings(const vormelind::Settings& live, bool had_settings, const std::string& lang,
                    vormelind::Settings& out) {
  if (had_settings && lang.empty()) return false;
  out = live;
  if (!had_settings) {
    out.volume = kFirstStartVolume;
    out.modules.claude = true;
  }
  if (!lang.empty()) out.language = lang;
  return true;
}

namespace {

constexpr uint32_t kShutdownPauseMs = 60;
// The renderer's answer while it has no timer pending.
constexpr uint32_t kNoRenderTimerMs = UINT32_MAX;

bool is_input_event(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// A dialog or menu runs a loop of its own inside the shell's; the shell's
// loop can end only once they have returned.
void end_nested_loops() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
  while (QWidget* modal = QApplication::activeModalWidget()) {
    // A message box without an escape button refuses to close; reject() ends any dialog.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->hide();
    }
    if (QApplication::activeModalWidget() == modal) break;
  }
}

// How long this thread has waited for a processor, in ms; 0 where the
// system does not say.
uint64_t cpu_wait_ms() {
  static const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  char text[96] = {};
  if (schedstat < 0 || ::pread(schedstat, text, sizeof text - 1, 0) <= 0) return 0;
  unsigned long long ran_ns = 0;
  unsigned long long waited_ns = 0;
  if (std::sscanf(text, "%llu %llu", &ran_ns, &waited_ns) != 2) return 0;
  return waited_ns / 1000000;
}

// Empties an eventfd, so that it wakes the loop again only when written.
void drain(int fd) {
  uint64_t count = 0;
  ssize_t got = ::read(fd, &count, sizeof count);
  static_cast<void>(got);
}

}  // namespace

// The Qt event loop with a precise single-shot timer for the computed wait.
// The tick runs from that timer, after the events of the wake-up have been
// dispatched; input cuts the wait short so it is handled at once.
class Tavik::Loop final : public QObject {
 public:
  explicit Loop(Tavik& shell) : shell_(shell) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
    QCoreApplication::instance()->installEventFilter(this);
  }

  ~Loop() override { QCoreApplication::instance()->removeEventFilter(this); }

  void watch(int fd, std::function<void()> on_readable) {
    notifiers_.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
    // What the handler changed shows at the next tick, which comes at once.
    QObject::connect(notifiers_.back().get(), &QSocketNotifier::activated,
                     [this, handler = std::move(on_readable)] {
                       handler();
                       turn_soon();
                     });
  }

  void turn_soon() {
    if (timer_.remainingTime() > 0) timer_.start(0);
  }

  void run() {
    if (shell_.quit_requested) return;
    timer_.start(static_cast<int>(shell_.wait_ms));
    events_.exec();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A quit sent to the application would end every loop without saving,
    // or be held by the character window, which refuses to close.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      shell_.end_of_session();
      turn_soon();
      return true;
    }
    if (is_input_event(event->type())) turn_soon();
    return QObject::eventFilter(watched, event);
  }

 private:
  void turn() {
    if (termination_requested() && take_up_termination()) {
      shell_.quit(true);
      termination_saved();
    }
    if (!shell_.quit_requested) shell_.tick();
    if (shell_.quit_requested) {
      end_nested_loops();
      events_.quit();
      // A dialog opened later in the same pass of events would hold the
      // loop again: it is closed at the next turn.
      timer_.start(static_cast<int>(kAnimatingWaitMs));
      return;
    }
    timer_.start(static_cast<int>(shell_.wait_ms));
  }

  Tavik& shell_;
  QTimer timer_;
  QEventLoop events_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

int32_t AppWindowHost::font_px_for_scale(int32_t scale) const {
  return vormelind::App::font_px_for_scale(scale);
}

void AppWindowHost::set_geometry(const WindowGeometry& geometry) {
  app_.set_geometry(geometry.scale, geometry.width, geometry.height, geometry.margin_x,
                    geometry.margin_top);
}

void AppWindowHost::set_bubble_anchor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  app_.set_bubble_anchor(left, top, right, bottom);
}

void AppWindowHost::on_touch(bool stroke, bool hit, int32_t x, int32_t y) {
  app_.on_touch(stroke, hit, x, y);
}

Tavik::Tavik() : runtime([] { return sim::millis(); }) {}
Tavik::~Tavik() = default;

int Tavik::run(const Options& given) {
  options = given;
  start_ms = sim::millis();
  if (options.test) {
    last_tick_at = std::chrono::steady_clock::now();
    cpu_waited_ms = cpu_wait_ms();
    music.keep_heard_stretches();
  }
  // Listening is not seen by the user: the port is taken before the window
  // and the toolkit's slow first steps, and requests wait in the queue
  // until the core can answer them.
  listen_for_web();
  // Stored documents and curl work files live in the current directory,
  // which is the data folder by now; set before any request starts.
  sim::sim_options().data_dir = std::string(".");
  std::string stored;
  bool had_settings = sim::storage_read("settings", stored);
  load_desktop_settings(desktop);
  if (!create_window()) {
    sim::log_printf("shell: the character window cannot be created\n");
    return 3;
  }

  // The engine must be known before the App or the audio service uses it.
  sim::set_audio_source(&vormelind::sound_engine());
  // The App builds its screen on the window's display, at the canvas the
  // window gave.
  app.set_display(window.display());
  app.set_pointer(window.input());
  start_core(had_settings);
  // Out of sight until the away and back logic brings it out.
  app.view().set_visible(false, sim::millis());
  sim::AudioOptions audio;
  audio.lazy = true;  // the output device opens when there is something to hear
  sim::init_audio(audio);
  connect_callbacks();
  create_web_api();
  serve_requests();

  // The character comes out on this first tick, so the window is mapped
  // before anything else starts; the tray follows the start-up line.
  // Housekeeping waits its second from the start-up line: none in this
  // tick, which comes before it.
  last_housekeeping_ms = sim::millis();
  tick();
  listen_for_instances();

  report_web_port();
  tell_terminal_settings_address(network.port, app.settings().language != "en");
  sim::log_printf("%s %s (%s), port %d\n", vormelind::kProductName, vormelind::kDesktopVersion,
                  vormelind::kBuildId, network.port);
  started_line_ms = sim::millis();
  last_housekeeping_ms = started_line_ms;
  // Joined once the documents it may ask to save have been read, and
  // before this start's own save, which waits on the disk: its requests are
  // taken by the loop.
  // Until the loop takes its requests, a save it asks waits for the main
  // thread only when the start has something to save.
  const bool new_version = desktop.last_version != vormelind::kDesktopVersion;
  session_.start(session_manager, autostart_id, new_version || app.journal().dirty);
  create_tray();
  hints.port_moved = network.port != 0 && network.port != options.port;
  if (new_version) {
    hints.updated = !desktop.last_version.empty();
    desktop.last_version = vormelind::kDesktopVersion;
    save_desktop_settings(desktop);
  }
  if (!desktop.intro_done && !options.no_intro) hints.intro_step = 0;

  loop_ = std::make_unique<Loop>(*this);
  if (instances_.fd() >= 0) {
    loop_->watch(instances_.fd(), [this] {
      instances_.poll([this](InstanceMessage message) { on_instance_message(message); });
    });
  }
  if (termination_fd() >= 0) loop_->watch(termination_fd(), [] { drain(termination_fd()); });
  if (request_signal_ >= 0) {
    loop_->watch(request_signal_, [this] {
      drain(request_signal_);
      serve_requests();
    });
  }
  if (session_.request_fd() >= 0) {
    loop_->watch(session_.request_fd(), [this] { take_session_requests(); });
  }
  session_.started();
  loop_->run();
  shut_down();
  return 0;
}

void Tavik::note_tick_gap() {
  const auto at = std::chrono::steady_clock::now();
  const uint64_t waited_ms = cpu_wait_ms();
  const int64_t gap = std::chrono::duration_cast<std::chrono::milliseconds>(at - last_tick_at).count() -
                      wait_ms - static_cast<int64_t>(waited_ms - cpu_waited_ms);
  if (gap > longest_tick_gap_ms) longest_tick_gap_ms = static_cast<uint32_t>(gap);
  last_tick_at = at;
  cpu_waited_ms = waited_ms;
}

// Only say() moves the bubble's end later or changes its text; a bubble cut
// short moves its end earlier.
void Tavik::note_line_said() {
  if (!app.bubble_shown()) return;
  const uint32_t until = app.bubble_until();
  std::string text = app.bubble_text();
  if (!lines_said.empty()) {
    const LineSaid& last = lines_said.back();
    if (static_cast<int32_t>(until - last.until_ms) <= 0 && text == last.text) return;
  }
  if (lines_said.size() == kLinesSaidKept) lines_said.erase(lines_said.begin());
  lines_said.push_back({sim::millis(), until, std::move(text)});
}

void Tavik::tick() {
  if (in_tick) return;
  in_tick = true;
  // Only the test API reports it: no read of /proc on every user's tick.
  if (options.test) note_tick_gap();
  uint32_t now = sim::millis();
  sim::update_audio();
  housekeeping(now);
  if (display_change_due_in(display_changed, display_changed_ms, now, window.dragging()) == 0) {
    display_changed = false;
    window.display_change_handled();
    reposition(true);
  }
  update_away(now);
  window.step_simulated_press(now);
  if (shown) window.track_cursor(now);
  update_music_listening(now);
  app.tick();
  if (app.bubble_shown()) bubble_seen_ms = now;
  update_hints(now);
  bridge.pump([this](const vormelind::ApiRequest& request) { return route_request(request); });
  if (options.test) note_line_said();  // only the test API reads it
  LoopDue due;
  due.render_ms = window.render();
  const uint32_t after = sim::millis();
  due.app_ms = app.next_tick_in(after);
  // The beat's wait counts from the music step, not from after the render.
  due.music_ms = vormelind::time_until(after, now + music_wait_ms);
  due.housekeeping_ms =
      vormelind::time_until(after, last_housekeeping_ms + kHousekeepingMs) + kHousekeepingSlackMs;
  due.audio_ms = sim::next_audio_update_in();
  if (shown) due.cursor_ms = window.next_cursor_check_in(after);
  due.display_ms =
      display_change_due_in(display_changed, display_changed_ms, after, window.dragging());
  const vormelind::CharacterView& view = app.view();
  // The view names its own glide steps; coming, going and drags keep the
  // old 10 ms steps. A character that nothing keeps away any more (a move's
  // vanish has just ended) comes out at the next step, not at the next
  // thing due.
  due.animating = (away_flags == 0 && !shown) ||
                  (window.visible() && (view.appear_mode() != vormelind::AppearMode::None ||
                                        view.dragging() || window.dragging()));
  in_tick = false;
  wait_ms = next_wait_ms(due);
}

void Tavik::note_display_change() {
  display_changed = true;
  display_changed_ms = sim::millis();
  // The tick that follows sets the wait to the re-placement's time.
  if (loop_) loop_->turn_soon();
}

void Tavik::quit(bool now) {
  begin_end_stretch(EndStretch::Quitting);
  tray.close_menu();
  app.save_journal();
  save_desktop_settings(desktop);
  if (now || !window.visible()) {
    quit_requested = true;
  } else {
    away_flags |= kAwayQuit;  // the character vanishes first
  }
  end_stretch_finished();
}

void Tavik::end_without_display() {
  app.save_journal();
  save_desktop_settings(desktop);
  server.stop();
}

void Tavik::listen_for_web() {
  // Requests wake the loop, so that an answer does not wait for the next tick.
  request_signal_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (request_signal_ >= 0) {
    bridge.on_queued = [fd = request_signal_] {
      uint64_t one = 1;
      ssize_t written = ::write(fd, &one, sizeof one);
      static_cast<void>(written);
    };
  }
  network.port = server.start(options.port, &bridge, options.test);
}

void Tavik::create_web_api() {
  device = std::make_unique<vormelind::AppDevice>(&app, &network);
  const vormelind::CharacterRegistry& characters = vormelind::character_registry();
  size_t file_count = 0;
  const vormelind::StaticFile* files = vormelind::static_file_table(&file_count);
  api = std::make_unique<vormelind::WebApi>(device.get(), characters.entries, characters.count,
                                            files, file_count);
}

void Tavik::report_web_port() {
  if (network.port == 0) {
    sim::log_printf("web: no free port, the settings page is off\n");
  } else if (network.port != options.port) {
    sim::log_printf("web: port %d is taken, using %d\n", options.port, network.port);
  }
}

vormelind::ApiResponse Tavik::route_request(const vormelind::ApiRequest& request) {
  DesktopRoutes routes;
  routes.test = [this](const vormelind::ApiRequest& r) { return handle_test_api(*this, r); };
  routes.desktop = [this](const vormelind::ApiRequest& r) {
    return handle_desktop_api(desktop, *api, r);
  };
  routes.core = [this](const vormelind::ApiRequest& r) { return api->handle_request(r); };
  return route_desktop_api(routes, request);
}

void Tavik::serve_requests() {
  if (in_tick) return;
  in_tick = true;
  bridge.pump([this](const vormelind::ApiRequest& request) { return route_request(request); });
  in_tick = false;
}

bool Tavik::create_window() {
  if (!window.create(runtime, &host_)) return false;
  window.on_drag_end = [this] { remember_placement(); };
  window.on_pointer_moved = [this] {
    if (loop_) loop_->turn_soon();
  };
  MonitorChoice choice =
      choose_monitor(desktop.place, list_monitors(), desktop.size, desktop.wait_for_monitor);
  monitor_missing = !choice.usable;
  if (monitor_missing) away_flags |= kAwayMonitor;
  apply_placement(choice);
  if (options.has_pos) {
    std::vector<MonitorInfo> monitors = list_monitors();
    int32_t x = options.x;
    int32_t y = options.y;
    int32_t nearest = nearest_monitor(x, y, monitors);
    if (nearest >= 0) {
      const MonitorInfo& monitor = monitors[static_cast<size_t>(nearest)];
      clamp_anchor(monitor.work, window.scale(), monitor.dpi, x, y);
    }
    window.move_to(x, y);
  }
  return true;
}

void Tavik::apply_placement(const MonitorChoice& choice) {
  int32_t scale = options.scale != 0 ? options.scale : choice.scale;
  window.move_to(choice.x, choice.y);
  // A new scale rebuilds the buffers and keeps the anchor just set.
  if (scale != window.scale() || window.pixels().empty()) window.set_scale(scale);
}

void Tavik::remember_placement() {
  std::vector<MonitorInfo> monitors = list_monitors();
  desktop.place = capture_placement(window.anchor_x(), window.anchor_y(), monitors);
  save_desktop_settings(desktop);
  apply_placement(choose_monitor(desktop.place, monitors, desktop.size, desktop.wait_for_monitor));
}

void Tavik::start_core(bool had_settings) {
  vormelind::register_tile_types();
  vormelind::AppPorts ports;
  ports.seed = options.seed;
  ports.weather = &sim::weather_fetcher();
  ports.home_assistant = &sim::ha_transport();
  ports.calendar = &sim::calendar_transport();
  ports.music = &sim::music_transport();
  app.start(ports);
  vormelind::Settings next;
  if (start_settings(app.settings(), had_settings, options.lang, next)) {
    app.apply_settings(next, false);
  }
  if (!options.weather.empty()) {
    // A spec that does not parse leaves the fetched weather in place.
    std::string error;
    vormelind::apply_weather_spec(app, options.weather.c_str(), error);
  }
}

void Tavik::listen_for_instances() {
  // The end, from whichever thread, removes the socket: not while it is made.
  const RuntimeWrite write;
  if (!write.allowed() || !instances_.listen(runtime_folder(), kInstanceName)) {
    sim::log_printf("shell: other starts cannot reach this one\n");
  }
}

void Tavik::on_instance_message(InstanceMessage message) {
  if (message == InstanceMessage::Quit) {
    // Its line may be held as well (a stalled log).
    begin_end_stretch(EndStretch::Quitting);
    sim::log_printf("shell: asked to quit\n");
    quit(false);
    return;
  }
  sim::log_printf("shell: asked to come back\n");
  run_menu_command(*this, command_id(MenuCommand::bring_back));
}

void Tavik::take_session_requests() {
  if (session_.take_save()) session_.saved(save_for_session());
  if (session_.take_end()) end_of_session();
}

bool Tavik::save_for_session() {
  const bool journal = app.save_journal();
  const bool settings = save_desktop_settings(desktop);
  return journal && settings;
}

void Tavik::end_of_session() {
  begin_end_stretch(EndStretch::Quitting);
  sim::log_printf("shell: the session ends\n");
  quit(true);
}

// The instance's socket and the tray icon's folder go with the process's
// end, by path. Bounded until the process has ended, that end included.
void Tavik::shut_down() {
  begin_end_stretch(EndStretch::ShuttingDown);
  // What changed while the character vanished is kept as well.
  app.save_journal();
  session_.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(kShutdownPauseMs));
  server.stop();
  sim::record_wav();
  tray.remove();
  window.destroy();
}

}  // namespace tavik
