#pragma once

#include <cstdint>
#include <string>

#include "core/mood_words.h"

// Why the character is away from the screen, and the small decisions made
// around it once a second: the fullscreen test, the tray icon's state and
// its tooltip. Pure functions of what the shell observed.
namespace tavik {

// Away flags; the character may be out only while none is set.
inline constexpr uint32_t kAwayUser = 1;        // hidden by the user
inline constexpr uint32_t kAwayFullscreen = 2;  // a fullscreen application is in front
inline constexpr uint32_t kAwayMonitor = 4;     // waiting for its screen
inline constexpr uint32_t kAwayMoving = 8;      // moving or restarting
inline constexpr uint32_t kAwayQuit = 16;       // quit once hidden

inline constexpr uint32_t kFullscreenOffDelayMs = 2000;

// On at once, off only after its input has been off for 2000 ms.
struct OffDelay {
  bool on = false;
  bool pending_off = false;
  uint32_t since_ms = 0;

  bool update(bool input, uint32_t now_ms);
};

// What the shell sees of the window in front and of the character's monitor.
struct FullscreenProbe {
  bool has_foreground = false;  // there is one and its rectangle could be read
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool zoomed = false;        // maximized
  bool shell_window = false;  // desktop, panel or dock
  bool own_window = false;    // the character window
  int32_t monitor_left = 0;   // the whole monitor under the character
  int32_t monitor_top = 0;
  int32_t monitor_right = 0;
  int32_t monitor_bottom = 0;
  bool d3d_fullscreen = false;  // the system says an exclusive fullscreen runs
  bool presentation = false;    // the system says a presentation runs
};

// A window in front that covers the character's whole monitor, or the
// system's word that a fullscreen or presentation mode runs. A maximized
// window is an ordinary one, however large.
bool is_fullscreen_app(const FullscreenProbe& probe);

// The tray icon's states: the icon numbers it shows.
enum class TrayState : uint8_t { Normal = 2, Waiting = 3, Hidden = 4 };

// Waiting while a timer alert is pending or a coding-assistant session waits
// for the user; hidden while the user or a missing monitor keeps the
// character away; else normal.
TrayState tray_state_for(bool alert, int32_t waiting_sessions, uint32_t away_flags);

// What the tooltip and the menu's header line say.
struct StatusFacts {
  bool english = false;  // only the language "en" selects English
  int32_t waiting_sessions = 0;
  bool alert = false;
  bool timer_running = false;
  bool timer_paused = false;
  uint32_t remaining_ms = 0;
  std::string name;
  uint32_t away_flags = 0;
  bool music = false;  // the computer plays music
  vormelind::Mood mood = vormelind::Mood::Awake;
};

std::string status_text(const StatusFacts& facts);

}  // namespace tavik
