/*
 * Turns facts the shell has gathered into small answers: a delayed off switch, a fullscreen
 * verdict, the tray state and the tooltip line. Only OffDelay remembers anything between calls;
 * the other functions depend on their arguments alone. Tray state and status text both put waiting
 * sessions and a timer alert ahead of the away flags, so a hidden character still calls for
 * attention.
 */
#include "desktop/presence/away_rules.h"

#include <cstdio>

#include "core/text_helpers.h"

namespace tavik {

namespace {

constexpr size_t kStatusBytes = 64;

const char* mood_words(vormelind::Mood mood, bool english) {
  switch (mood) {
    case vormelind::Mood::Happy:
      return english ? "is happy" : "freut sich";
    case vormelind::Mood::Tired:
      return english ? "is tired" : "ist müde";
    case vormelind::Mood::Sulky:
      return english ? "is sulking" : "ist beleidigt";
    case vormelind::Mood::Waiting:
      return english ? "waits for you" : "wartet auf dich";
    case vormelind::Mood::Asleep:
      return english ? "is asleep" : "schläft";
    default:
      return english ? "is awake" : "ist wach";
  }
}

// The first match wins, so hiding by the user outranks a missing monitor. The remaining away flags
// have no words here and fall through to music or mood.
const char* state_words(const StatusFacts& facts) {
  bool en = facts.english;
  if ((facts.away_flags & kAwayUser) != 0) return en ? "is hiding" : "hat sich versteckt";
  if ((facts.away_flags & kAwayMonitor) != 0) {
    return en ? "waits for its screen" : "wartet auf seinen Bildschirm";
  }
  if (facts.music) return en ? "listens to music" : "hört Musik";
  return mood_words(facts.mood, en);
}

}  // namespace

bool OffDelay::update(bool input, uint32_t now_ms) {
  if (input) {
    on = true;
    pending_off = false;
    return true;
  }
  if (!on) return false;
  // The first off call only starts the clock. Off at 1000 still reads on at 2999 and turns off at
  // 3000; an on input in between clears pending_off, so the full delay starts over.
  if (!pending_off) {
    pending_off = true;
    since_ms = now_ms;
    return true;
  }
  // The unsigned difference stays right across a wrap of the millisecond clock.
  if (now_ms - since_ms < kFullscreenOffDelayMs) return true;
  on = false;
  pending_off = false;
  return false;
}

bool is_fullscreen_app(const FullscreenProbe& probe) {
  if (probe.d3d_fullscreen || probe.presentation) return true;
  if (!probe.has_foreground || probe.shell_window || probe.own_window || probe.zoomed) {
    return false;
  }
  // An unset monitor is all zeros, and a window over the origin would seem to cover it.
  if (probe.monitor_left >= probe.monitor_right) return false;
  return probe.left <= probe.monitor_left && probe.top <= probe.monitor_top &&
         probe.right >= probe.monitor_right && probe.bottom >= probe.monitor_bottom;
}

TrayState tray_state_for(bool alert, int32_t waiting_sessions, uint32_t away_flags) {
  if (alert || waiting_sessions > 0) return TrayState::Waiting;
  if ((away_flags & (kAwayUser | kAwayMonitor)) != 0) return TrayState::Hidden;
  return TrayState::Normal;
}

std::string status_text(const StatusFacts& facts) {
  bool en = facts.english;
  char text[kStatusBytes];
  if (facts.waiting_sessions > 1) {
    std::snprintf(text, sizeof text, en ? "%d sessions are waiting" : "%d Sitzungen warten auf dich",
                  static_cast<int>(facts.waiting_sessions));
    return text;
  }
  if (facts.waiting_sessions == 1) return en ? "Claude is waiting for you" : "Claude wartet auf dich";
  if (facts.alert) return en ? "Time is up" : "Die Zeit ist um";
  if (facts.timer_running || facts.timer_paused) {
    // Up to whole seconds, so the last second shows as 0:01, not 0:00.
    uint64_t rounded = static_cast<uint64_t>(facts.remaining_ms) + 999;
    // Minutes are not split into hours: 3600000 ms gives 60:00, and 59001 ms rounds up to 1:00.
    auto minutes = static_cast<unsigned>(rounded / 60000);
    auto seconds = static_cast<unsigned>((rounded / 1000) % 60);
    const char* suffix = facts.timer_paused ? (en ? ", paused" : ", angehalten") : "";
    std::snprintf(text, sizeof text, "Timer %u:%02u%s", minutes, seconds, suffix);
    return text;
  }
  // The fixed buffer would cut a long name inside a character.
  std::string line = facts.name + " " + state_words(facts);
  return vormelind::cut_utf8(line, kStatusBytes - 1);
}

}  // namespace tavik
