#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/settings.h"
#include "desktop/presence/away_rules.h"
#include "desktop/window/character_window.h"
#include "desktop/web/desktop_network.h"
#include "desktop/web/desktop_settings.h"
#include "desktop/presence/fullscreen_probe.h"
#include "desktop/presence/hints.h"
#include "desktop/presence/idle_time.h"
#include "desktop/pc_music/music_listen.h"
#include "desktop/process/options.h"
#include "desktop/process/session_client.h"
#include "desktop/window/placement.h"
#include "desktop/process/single_instance.h"
#include "desktop/tray/tray_icon.h"
#include "desktop/web/web_server.h"
#include "ui/runtime.h"
#include "webapi/api_bridge.h"

namespace vormelind {
class AppDevice;
class WebApi;
}  // namespace vormelind

namespace tavik {

inline constexpr uint32_t kHousekeepingMs = 1000;
// The once-a-second work waits this much longer for a tick that comes
// anyway, so that it seldom costs a wake-up of its own.
inline constexpr uint32_t kHousekeepingSlackMs = 200;
inline constexpr uint32_t kAnimatingWaitMs = 10;
inline constexpr uint32_t kInitialMusicWaitMs = 1000;
inline constexpr uint32_t kNothingDue = UINT32_MAX;
inline constexpr uint8_t kFirstStartVolume = 40;
// A user without input for this long is away from the keyboard.
inline constexpr uint32_t kRecentInputMs = 60000;
// The character is placed anew this long after the last report of a
// display, DPI or work-area change: a panel that starts or a monitor that
// comes reports several in a row, and only the final screen counts.
inline constexpr uint32_t kDisplaySettleMs = 400;

// What the next tick has to do, each in ms from now; kNothingDue for none.
// Input, web requests, other starts and signals wake the loop by
// themselves and are not listed.
struct LoopDue {
  uint32_t render_ms = kNothingDue;        // the UI toolkit's next timer
  uint32_t app_ms = kNothingDue;           // the App's next picture, sound or service poll
  uint32_t music_ms = kNothingDue;         // the next beat to follow
  uint32_t housekeeping_ms = kNothingDue;  // the next once-a-second run
  uint32_t audio_ms = kNothingDue;         // rendering, opening or closing sound output
  uint32_t cursor_ms = kNothingDue;        // the next look at a pointer near the character
  uint32_t display_ms = kNothingDue;       // placing the character anew after a display change
  bool animating = false;  // the character comes, goes or is dragged
};

// How long the loop sleeps: until the first thing due, every 10 ms while
// the character moves on its own; never 0, so the loop always sleeps a
// little.
uint32_t next_wait_ms(const LoopDue& due);

// Milliseconds until the character is placed anew after a display change
// reported at changed_ms: 0 once more than 400 ms have passed, kNothingDue
// while none is pending or while the user drags the character (the drop
// comes first; the end of the drag is input and wakes the loop).
uint32_t display_change_due_in(bool changed, uint32_t changed_ms, uint32_t now_ms, bool dragging);

// What the start changes in the live settings: a first start (nothing was
// stored) gets volume 40 and the coding-assistant module; a language from
// the command line replaces the language. False when nothing changes.
bool start_settings(const vormelind::Settings& live, bool had_settings, const std::string& lang,
                    vormelind::Settings& out);

// The character window's view of the App.
class AppWindowHost final : public WindowHost {
 public:
  explicit AppWindowHost(vormelind::App& app) : app_(app) {}
  int32_t font_px_for_scale(int32_t scale) const override;
  void set_geometry(const WindowGeometry& geometry) override;
  void set_bubble_anchor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void on_touch(bool stroke, bool hit, int32_t x, int32_t y) override;
  vormelind::CharacterView* view() override { return &app_.view(); }

 private:
  vormelind::App& app_;
};

// The desktop program's one application object. It is created once, after
// the single-instance check and the data folder are settled, runs until the
// user quits and is never destroyed. Main thread only; the members are the
// shell's state, read and written directly by its parts.
class Tavik {
 public:
  Tavik();
  Tavik(const Tavik&) = delete;
  Tavik& operator=(const Tavik&) = delete;
  ~Tavik();

  SessionClient::Times session_times() const { return session_.times(); }

  // Starts everything, runs the main loop and shuts down; gives the exit code.
  int run(const Options& options);
  // One step of the loop; a call from within a tick returns at once.
  void tick();
  // Saves; ends the loop now, or once the character has left when `now` is false.
  void quit(bool now);
  // The end when the display has gone under the running loop: saves and
  // stops the web server, without the window or the tray, which lived on
  // that display.
  void end_without_display();
  // Moves the window to the choice's anchor at its pixel scale, unless the
  // command line fixed the scale.
  void apply_placement(const MonitorChoice& choice);
  // Keeps where the user left the character, snapped to where it may stand.
  void remember_placement();
  // The web server's requests, answered on the main thread.
  vormelind::ApiResponse route_request(const vormelind::ApiRequest& request);
  // Answers the queued requests between ticks; a tick answers them itself.
  void serve_requests();
  // Listens while the character is out and sways it to the beat of the
  // music the computer plays; sets music_wait_ms to wake at the next beat.
  void update_music_listening(uint32_t now_ms);

  Options options;
  // SESSION_MANAGER as the user's session gave it; the toolkit never has it.
  std::string session_manager;
  // DESKTOP_AUTOSTART_ID as the session gave it; nothing started has it.
  std::string autostart_id;
  vormelind::App app;
  ui::Runtime runtime;
  CharacterWindow window;
  DesktopSettings desktop;  // size, place and the rest that the core does not keep
  bool monitor_missing = false;  // no usable monitor: the character stays away
  // A display, DPI or work-area change reported at display_changed_ms and
  // not yet handled.
  bool display_changed = false;
  uint32_t display_changed_ms = 0;
  uint32_t music_wait_ms = kInitialMusicWaitMs;  // the listener's longest wait
  uint32_t start_ms = 0;
  uint32_t started_line_ms = 0;  // when the start-up line was logged
  uint32_t last_housekeeping_ms = 0;
  uint32_t bubble_seen_ms = 0;  // the last tick at which a speech bubble showed
  bool quit_requested = false;
  bool in_tick = false;
  uint32_t wait_ms = 0;
  std::chrono::steady_clock::time_point last_tick_at;
  uint64_t cpu_waited_ms = 0;  // the main thread's wait for a processor then

  // The web road: the server's threads queue requests on the bridge, the
  // tick answers them through the web API over the device facade.
  DesktopNetwork network;
  vormelind::ApiBridge bridge;
  WebServer server;
  std::unique_ptr<vormelind::AppDevice> device;
  std::unique_ptr<vormelind::WebApi> api;

  // Away and back, the hints and the tray (tavik_away.cpp).
  void update_away(uint32_t now_ms);
  void update_hints(uint32_t now_ms);
  void show_hint(const HintText& text, uint32_t duration_ms);
  // The no-tray hint, while it shows, goes once a tray shows the icon.
  void close_no_tray_hint();
  std::string status_text();
  MenuModel build_menu_model();
  void open_settings_page();
  // Places the character again by the size and rule; with animate it
  // vanishes and comes back at the new place when it is out.
  void reposition(bool animate);
  // The network port's restart: the character leaves and comes back.
  void restart_moment();
  uint32_t away_flags = 0;
  bool shown = false;    // out or coming out
  bool hiding = false;   // a vanish runs; the window is still to be hidden
  bool move_on_return = false;
  bool restart_pending = false;
  OffDelay fullscreen_delay;
  FullscreenWatch fullscreen_watch;
  uint32_t last_presence_ms = 0;
  // When things the test API reports last happened, on the millis()
  // clock; -1 for never.
  int64_t log_restart_ms = -1;
  int64_t fullscreen_seen_ms = -1;   // a fullscreen application came in front
  int64_t fullscreen_gone_ms = -1;   // it went
  int64_t fullscreen_ended_ms = -1;  // its away flag was cleared
  bool fullscreen_in_front = false;
  // With the test API: the longest the main thread went without a tick
  // beyond the wait it had planned, since the start, on the real clock (the test clock may
  // stand still or jump). Time it waited for a processor is not counted:
  // that is the machine's load, not the program's work or a hold.
  uint32_t longest_tick_gap_ms = 0;
  NextInputWatch input_watch;
  bool input_seen = false;  // the watch saw input since the user went idle
  uint32_t recent_input_ms = kRecentInputMs;  // shorter only through the test API
  bool alert_seen = false;
  HintState hints;
  TrayIcon tray;
  // PC music: the listener and the beat follower's state.
  MusicListen music;
  uint32_t last_dance_ms = 0;    // the last step
  uint32_t beats_danced = 0;
  uint32_t last_danced_beat = 0;  // the time of the beat that step was for
  // The latest steps, each with its beat's time, so that a run can judge
  // every step of a stretch from one read afterwards, never waking the loop
  // while it waits.
  struct DanceStepSeen {
    uint32_t at_ms;
    uint32_t beat_ms;
  };
  std::array<DanceStepSeen, 64> dance_steps_seen{};
  // The latest lines the character said, oldest first, for the same read:
  // a line it says aloud is silence to the listener, and a long one pauses
  // the dance.
  struct LineSaid {
    uint32_t at_ms;     // the tick that saw its bubble
    uint32_t until_ms;  // when its bubble was to end
    std::string text;
  };
  static constexpr size_t kLinesSaidKept = 8;
  std::vector<LineSaid> lines_said;

 private:
  class Loop;

  bool create_window();
  void start_core(bool had_settings);
  void housekeeping(uint32_t now_ms);
  void note_tick_gap();
  void note_line_said();
  void report_presence(uint32_t now_ms);
  bool user_present();
  void check_fullscreen(uint32_t now_ms);
  void finish_vanish();
  // Each report restarts the wait before the character is placed anew.
  void note_display_change();
  void connect_callbacks();
  void create_tray();
  void on_instance_message(InstanceMessage message);
  void listen_for_instances();
  // The web road in three steps: listening before the window, the API once
  // the core runs, the log line about the port where the start-up tells it.
  void listen_for_web();
  void create_web_api();
  void report_web_port();
  void shut_down();
  // What the session manager asks: saves, and the end of the session.
  void take_session_requests();
  // The journal, then the desktop settings; true when both were written.
  bool save_for_session();
  void end_of_session();

  AppWindowHost host_{app};
  SessionClient session_;
  InstanceServer instances_;
  int request_signal_ = -1;  // readable when the server has queued a request
  std::unique_ptr<Loop> loop_;
};

}  // namespace tavik
