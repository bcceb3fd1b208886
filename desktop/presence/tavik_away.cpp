// The shell's away and back logic, its once-a-second housekeeping, the
// hints and the tray's view of the program.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QWidget>

#include "core/platform_services.h"
#include "desktop/process/autostart.h"
#include "desktop/presence/fullscreen_probe.h"
#include "desktop/presence/idle_time.h"
#include "desktop/process/log_file.h"
#include "desktop/tray/menu_commands.h"
#include "desktop/window/monitor_info.h"
#include "desktop/tavik.h"
#include "platform/audio_service.h"
#include "platform/user_environment.h"

namespace tavik {

namespace {

constexpr uint32_t kPresenceEveryMs = 30000;
// Moving and quitting are left out, so the short vanish they cause does not suspend the sound.
constexpr uint32_t kAudioAwayFlags = kAwayUser | kAwayFullscreen | kAwayMonitor;
// An xdg-open that ends with an error within this time could not open the
// page; a later end is the browser's own.
constexpr uint32_t kOpenVerdictMs = 10000;
constexpr uint32_t kOpenFailedHintMs = 12000;

}  // namespace

// Brings the character in line with away_flags over several calls. `shown` falls when the vanish
// starts and `hiding` covers the animation until finish_vanish. If the flags clear in the middle
// of a vanish, the second branch drops `hiding` and starts the appearance instead.
void Tavik::update_away(uint32_t now_ms) {
  vormelind::CharacterView& view = app.view();
  if (away_flags != 0 && shown) {
    shown = false;
    hiding = true;
    app.touch_bubble();
    view.start_vanish(now_ms);
  }
  if (away_flags == 0 && !shown) {
    // Undoes the freeze that finish_vanish set.
    view.set_frozen(false);
    shown = true;
    hiding = false;
    view.set_visible(false, now_ms);
    // The window holds the empty frame before it is mapped.
    app.tick();
    window.render_now();
    window.show(true);
    view.start_appear(now_ms);
  }
  // The window goes only when the view has no transition left and the user is not dragging it;
  // until then each call checks again.
  if (hiding && view.appear_mode() == vormelind::AppearMode::None && !window.dragging()) {
    finish_vanish();
  }
  sim::set_audio_suspended((away_flags & kAudioAwayFlags) != 0);
}

void Tavik::finish_vanish() {
  hiding = false;
  window.render_now();
  window.show(false);
  app.view().set_frozen(true);
  // A move that reposition put off happens now. The monitor is chosen afresh, since the list or
  // the settings may have changed during the vanish.
  if (move_on_return) {
    move_on_return = false;
    // Hidden, so the jump is not seen.
    apply_placement(choose_monitor(desktop.place, list_monitors(), desktop.size,
                                   desktop.wait_for_monitor));
    // With this flag gone, the next update_away brings the character back, unless another flag
    // still holds it away.
    away_flags &= ~kAwayMoving;
  }
  if (restart_pending) {
    restart_pending = false;
    away_flags &= ~kAwayMoving;
  }
  // Quitting through the flag waits for this point, so the character vanishes before the program
  // ends.
  if ((away_flags & kAwayQuit) != 0) quit_requested = true;
}

void Tavik::housekeeping(uint32_t now_ms) {
  if (now_ms - last_housekeeping_ms < kHousekeepingMs) return;
  last_housekeeping_ms = now_ms;
  // Without a log there is nowhere to say what goes wrong: end in order.
  if (log_too_large()) {
    if (!restart_log()) quit_requested = true;
    log_restart_ms = now_ms;
  }

  report_presence(now_ms);

  check_fullscreen(now_ms);

  vormelind::TimerService& timer = app.timer();
  bool alert = timer.alert != vormelind::TimerEvent::None;
  // Only the start of an alert lifts the user's own hiding. Someone who hides the character again
  // during the same alert is left alone, because alert_seen is already true.
  if (alert && !alert_seen) away_flags &= ~kAwayUser;  // once per alert
  alert_seen = alert;
  // An alert outranks waiting sessions in the tray state, so their count is given as 0 here;
  // status_text still reports the real one.
  int32_t waiting = alert ? 0 : app.claude().summary(now_ms).waiting_count;
  TrayState state = tray_state_for(alert, waiting, away_flags);
  tray.update(static_cast<int32_t>(state), status_text());
}

void Tavik::report_presence(uint32_t now_ms) {
  // The interval is tested first, so the X server gets no question for 30 s after a report: after
  // one at 100000 the next comes at 130000 at the earliest. The time is stored only when the user
  // is present, so an absent user is looked for again in every housekeeping run.
  if (now_ms - last_presence_ms < kPresenceEveryMs || !user_present()) return;
  last_presence_ms = now_ms;
  app.note_user_input(now_ms);
}

// While the user is away the X server tells of the next input, which the
// next housekeeping second reports; without its idle counter this asks
// every second instead.
bool Tavik::user_present() {
  // Set by the alarm's callback and used up here, so one input counts as one report.
  if (input_seen) {
    input_seen = false;
    return true;
  }
  // An alarm still set has not fired, so there was no input and no need to ask.
  if (input_watch.armed()) return false;
  uint32_t idle_ms = 0;
  if (!user_idle_ms(idle_ms)) return false;
  if (idle_ms < recent_input_ms) return true;
  if (!input_watch.arm([this] { input_seen = true; })) return false;
  // An input between the question and the alarm would pass unseen.
  if (!user_idle_ms(idle_ms) || idle_ms >= recent_input_ms) return false;
  // Say the first question read a long idle time and a key was pressed before the alarm existed:
  // the counter had already fallen, and the alarm would miss it. The second question sees the
  // small value and reports the user present. The alarm must go, or the next calls would answer
  // false until it fired.
  input_watch.disarm();
  return true;
}

void Tavik::check_fullscreen(uint32_t now_ms) {
  std::vector<MonitorInfo> monitors = list_monitors();
  ScreenRect monitor;
  // One pixel above the anchor: when it rests on the border between two stacked monitors, say at y
  // 1080, the lookup uses 1079 and finds the upper one.
  int32_t nearest = nearest_monitor(window.anchor_x(), window.anchor_y() - 1, monitors);
  if (nearest >= 0) monitor = monitors[static_cast<size_t>(nearest)].rect;
  unsigned long own = window.widget() != nullptr ? window.widget()->winId() : 0;
  const bool in_front = is_fullscreen_app(fullscreen_watch.probe(own, monitor));
  // These times follow the raw probe, at each change, before fullscreen_delay smooths it.
  if (in_front != fullscreen_in_front) {
    fullscreen_in_front = in_front;
    (in_front ? fullscreen_seen_ms : fullscreen_gone_ms) = now_ms;
  }
  // Only the delayed answer touches the flag, so the flag can lag behind fullscreen_in_front.
  if (fullscreen_delay.update(in_front, now_ms)) {
    away_flags |= kAwayFullscreen;
  } else {
    // The end is noted only if the flag was set; a fullscreen window too brief to pass the delay
    // leaves fullscreen_ended_ms as it was.
    if ((away_flags & kAwayFullscreen) != 0) fullscreen_ended_ms = now_ms;
    away_flags &= ~kAwayFullscreen;
  }
}

std::string Tavik::status_text() {
  uint32_t now = sim::millis();
  const vormelind::TimerService& timer = app.timer();
  StatusFacts facts;
  facts.english = app.settings().language == "en";
  facts.waiting_sessions = app.claude().summary(now).waiting_count;
  facts.alert = timer.alert != vormelind::TimerEvent::None;
  facts.timer_running = timer.state == vormelind::TimerState::Running;
  facts.timer_paused = timer.state == vormelind::TimerState::Paused;
  facts.remaining_ms = timer.remaining_ms(now);
  facts.name = app.display_name();
  facts.away_flags = away_flags;
  facts.music = music.snapshot().music;
  facts.mood = app.mood();
  // The qualified name is needed: inside the class a plain status_text would find this member,
  // which takes no arguments.
  return tavik::status_text(facts);
}

void Tavik::update_hints(uint32_t now_ms) {
  const vormelind::TimerService& timer = app.timer();
  HintMoment moment;
  moment.now_ms = now_ms;
  moment.start_ms = start_ms;
  moment.bubble_seen_ms = bubble_seen_ms;
  moment.shown = shown;
  moment.transition = app.view().appear_mode() != vormelind::AppearMode::None;
  moment.bubble_shown = app.bubble_shown();
  moment.pomodoro_work = timer.phase == vormelind::TimerPhase::Work &&
                         timer.state == vormelind::TimerState::Running;
  moment.weather_on = app.settings().modules.weather;
  moment.tray_shown = tray.shown;
  // The saved settings are the lasting record of these two, so they are copied in before the
  // choice and back out only when next_hint asks for a save.
  hints.intro_done = desktop.intro_done;
  hints.weather_hint_done = desktop.weather_hint_done;
  HintChoice choice = next_hint(hints, moment);
  if (choice.save) {
    desktop.intro_done = hints.intro_done;
    desktop.weather_hint_done = hints.weather_hint_done;
    save_desktop_settings(desktop);
  }
  if (choice.text != nullptr) show_hint(*choice.text, choice.duration_ms);
}

void Tavik::show_hint(const HintText& text, uint32_t duration_ms) {
  std::string line = format_hint(text, app.settings().language == "en", app.display_name());
  app.say(line.c_str(), duration_ms, false);
}

void Tavik::close_no_tray_hint() {
  std::string hint = format_hint(kNoTrayHint, app.settings().language == "en", app.display_name());
  // The text is compared so that only this hint is touched and another message in the bubble
  // stays.
  if (app.bubble_shown() && app.bubble_text() == hint) app.touch_bubble();
}

MenuModel Tavik::build_menu_model() {
  MenuModel model;
  // Any language other than "en" counts as German here.
  model.german = app.settings().language != "en";
  model.status = status_text();
  const vormelind::TimerService& timer = app.timer();
  model.paused = timer.state == vormelind::TimerState::Paused;
  model.idle = timer.state == vormelind::TimerState::Idle;
  model.size = desktop.size;
  model.wait_for_monitor = desktop.wait_for_monitor;
  model.sound = app.settings().sound;
  model.autostart = autostart_enabled();
  // Only the user's own hiding counts; a character away for a fullscreen program or a missing
  // monitor is not marked hidden.
  model.hidden = (away_flags & kAwayUser) != 0;
  vormelind::CharacterView& view = app.view();
  // A character that is appearing has a face to show, one that is vanishing does not.
  bool showing = view.appear_mode() == vormelind::AppearMode::Appearing ||
                 (view.appear_mode() == vormelind::AppearMode::None && view.visible());
  if (showing) {
    const vormelind::CharacterRenderer& frame = view.renderer();
    model.face = face_crop(frame.colour(), frame.alpha(), frame.width(), frame.height());
    // An empty crop leaves the model's face sizes untouched.
    if (!model.face.empty()) {
      model.face_width = kFaceWidth;
      model.face_height = kFaceHeight;
    }
  }
  return model;
}

void Tavik::open_settings_page() {
  std::string address = settings_address(network.port);
  uint32_t started_ms = sim::millis();
  // The address is captured by value because the lambda runs after this function has returned.
  auto failed = [this, address](const char* why) {
    sim::log_printf("shell: the browser did not open (%s); the settings page is at %s\n", why,
                    address.c_str());
    std::string line =
        format_hint(kOpenFailedHint, app.settings().language == "en", address);
    app.say(line.c_str(), kOpenFailedHintMs, false);
  };
  // Deleted once it ends; the program's own end never waits for it.
  auto* opener = new QProcess();
  // QProcess would otherwise collect the output through pipes and keep it in memory, as nothing
  // here reads it.
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::errorOccurred, [opener, failed](QProcess::ProcessError error) {
    // Other errors, such as a crash, are followed by `finished`, which reports and cleans up.
    // After a failed start `finished` does not come, so both must happen here.
    if (error != QProcess::FailedToStart) return;
    failed("xdg-open is missing");
    opener->deleteLater();
  });
  QObject::connect(opener, &QProcess::finished,
                   [opener, failed, started_ms](int code, QProcess::ExitStatus status) {
                     // xdg-open may wait for the browser it started, whose
                     // own end says nothing about the opening.
                     bool soon = sim::millis() - started_ms < kOpenVerdictMs;
                     if (soon && (status != QProcess::NormalExit || code != 0)) {
                       failed("xdg-open failed");
                     }
                     opener->deleteLater();
                   });
  // The browser it may start is the user's: none of the toolkit settings
  // this program made for itself.
  QProcessEnvironment environment;
  for (const std::string& entry : sim::user_environment()) {
    // Split at the first equals sign, since a value may hold more: "A=b=c" gives the name "A" and
    // the value "b=c".
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    environment.insert(QString::fromStdString(entry.substr(0, equals)),
                       QString::fromStdString(entry.substr(equals + 1)));
  }
  opener->setProcessEnvironment(environment);
  // Nor the descriptors the program raised for its web server.
  opener->setChildProcessModifier([] { sim::give_started_descriptor_limit(); });
  opener->start(QStringLiteral("xdg-open"), {QString::fromStdString(address)});
}

void Tavik::reposition(bool animate) {
  MonitorChoice choice =
      choose_monitor(desktop.place, list_monitors(), desktop.size, desktop.wait_for_monitor);
  if (!choice.usable) {
    away_flags |= kAwayMonitor;
    return;
  }
  away_flags &= ~kAwayMonitor;
  // A scale given in the options wins over the monitor's; 0 means none was given.
  int32_t scale = options.scale != 0 ? options.scale : choice.scale;
  // Nothing would change, so there is no needless vanish.
  if (choice.x == window.anchor_x() && choice.y == window.anchor_y() && scale == window.scale()) {
    return;
  }
  // A visible character moves in steps: this flag makes update_away start the vanish,
  // finish_vanish places the window and clears the flag, and the next update_away shows it again.
  // One that is already away is placed directly.
  if (animate && shown && away_flags == 0) {
    away_flags = kAwayMoving;
    move_on_return = true;
    return;
  }
  apply_placement(choice);
}

void Tavik::restart_moment() {
  // A restart shows as one vanish and return; finish_vanish clears both marks.
  away_flags |= kAwayMoving;
  restart_pending = true;
  // Only the end of a vanish clears the two, and an absent character does
  // not vanish: it would never come back.
  if (!shown && !hiding) {
    away_flags &= ~kAwayMoving;
    restart_pending = false;
  }
}

void Tavik::connect_callbacks() {
  tray.model_callback = [this] { return build_menu_model(); };
  tray.command_callback = [this](int32_t id, uint32_t click_time) {
    run_menu_command(*this, id, click_time);
  };
  // Only noted here; hints is what update_hints hands to next_hint.
  tray.on_no_host = [this] { hints.no_tray = true; };
  tray.on_host_came = [this] { close_no_tray_hint(); };
  network.on_restart = [this] { restart_moment(); };
  window.on_right_click = [this](int32_t x, int32_t y) { tray.show_menu(x, y); };
  window.on_display_change = [this] { note_display_change(); };
  // The session may end the program without a word after this.
  window.on_logoff = [this](bool really) {
    if (really) save_for_session();
  };
}

void Tavik::create_tray() { tray.create("Quillop", started_line_ms); }

}  // namespace tavik
