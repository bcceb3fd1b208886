#pragma once

#include <cstdint>
#include <string>

// The short lines the character speaks once: the introduction after the
// first start, a word after an update, the changed web port, a panel
// without a tray and the weather module. Which one is due is a pure function of the shell's
// state, so the order can be tested without a window.
namespace tavik {

// A German and an English format text with at most one "%s" (the name).
struct HintText {
  const char* german;
  const char* english;
};

inline constexpr int32_t kIntroLines = 4;
inline constexpr int32_t kIntroOver = -1;
// The introduction's line that tells where the tray icon is.
inline constexpr int32_t kIntroTrayLine = 2;
inline constexpr uint32_t kIntroLineMs = 6000;
inline constexpr uint32_t kBubbleGapMs = 350;
inline constexpr uint32_t kHintStartDelayMs = 2500;
inline constexpr uint32_t kWeatherHintDelayMs = 600000;
inline constexpr uint32_t kGreetingMs = 2500;
inline constexpr uint32_t kSaveFailedMs = 5000;

extern const HintText kIntroHints[kIntroLines];
// The tray line without the tray, while no tray shows the icon.
extern const HintText kIntroMenuHint;
extern const HintText kUpdateHint;
extern const HintText kPortHint;
extern const HintText kNoTrayHint;
extern const HintText kWeatherHint;
// Said when the browser does not open; "%s" is the settings page's address.
extern const HintText kOpenFailedHint;
extern const HintText kGreetingHint;
// A menu command whose change could not be stored; nothing changed.
extern const HintText kSaveFailedHint;

// The shell's members the hints read and advance.
struct HintState {
  int32_t intro_step = kIntroOver;  // the next introduction line; 4: all said
  bool updated = false;
  bool port_moved = false;
  bool no_tray = false;  // no tray host took the icon
  bool intro_done = false;  // stored once the introduction is over
  bool weather_hint_done = false;
};

// What the shell sees at this tick.
struct HintMoment {
  uint32_t now_ms = 0;
  uint32_t start_ms = 0;
  uint32_t bubble_seen_ms = 0;
  bool shown = false;        // the character is out
  bool transition = false;   // its appear or vanish runs
  bool bubble_shown = false;
  bool pomodoro_work = false;  // a Pomodoro work phase runs
  bool weather_on = false;
  bool tray_shown = false;  // a tray shows the icon now
};

struct HintChoice {
  const HintText* text = nullptr;  // null: nothing to say
  uint32_t duration_ms = 0;
  bool save = false;  // the desktop settings changed and must be stored
};

// At most one hint per tick; advances the state for what it chose.
HintChoice next_hint(HintState& state, const HintMoment& moment);

// The language's text with the name filled in, within 255 bytes.
std::string format_hint(const HintText& text, bool english, const std::string& name);

}  // namespace tavik
