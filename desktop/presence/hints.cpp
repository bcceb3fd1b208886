/*
 * Picks the next line to say and fills in its text. next_hint first checks that the moment suits
 * speech, then works through the introduction, the one-time notices and last the weather offer. It
 * uses up a hint in the state as it returns it, so the caller has to show the result: the next
 * call moves on. format_hint turns a pair of texts into one line in the chosen language.
 */
#include "desktop/presence/hints.h"

#include <cstdio>

#include "core/text_helpers.h"

namespace tavik {

namespace {

constexpr size_t kHintBytes = 256;
constexpr uint32_t kUpdateHintMs = 5000;
constexpr uint32_t kPortHintMs = 7000;
constexpr uint32_t kNoTrayHintMs = 8000;
constexpr uint32_t kWeatherHintMs = 8000;

}  // namespace

// Indexed by intro_step, so the tray line has to stay at kIntroTrayLine.
const HintText kIntroHints[kIntroLines] = {
    {"Huhu! Ich bin %s. Ich wohne jetzt auf deinem Bildschirm.",
     "Hi there! I'm %s. I live on your screen now."},
    {"Zieh mich, wohin du magst. Klick mich an oder streichle mich mit der Maus.",
     "Drag me wherever you like. Click me or stroke me with the mouse."},
    {"Rechtsklick auf mich: Einstellungen, Verstecken, Beenden. Mein Symbol sitzt im "
     "Infobereich deiner Leiste.",
     "Right-click me for settings, hide and quit. My symbol sits in your panel's tray."},
    {"Spielst du im Vollbild, verschwinde ich kurz.",
     "When you play full screen, I slip away for a while."},
};
const HintText kIntroMenuHint = {"Rechtsklick auf mich: Einstellungen, Verstecken, Beenden.",
                                 "Right-click me for settings, hide and quit."};
const HintText kUpdateHint = {"Ich hab was Neues gelernt!", "I've learnt something new!"};
const HintText kPortHint = {
    "Mein Anschluss ist heute ein anderer, Claude erreicht mich gerade nicht.",
    "My port is a different one today, Claude can't reach me right now."};
const HintText kNoTrayHint = {
    "Deine Leiste hat keinen Infobereich für mein Symbol. Rechtsklick auf mich öffnet mein Menü.",
    "Your panel has no tray for my symbol. Right-click me to open my menu."};
const HintText kOpenFailedHint = {
    "Ich kann deinen Browser nicht öffnen. Meine Einstellungen: %s",
    "I can't open your browser. My settings are at %s"};
const HintText kWeatherHint = {
    "Soll ich mich nach dem Wetter anziehen? Rechtsklick, Einstellungen, Wetter.",
    "Shall I dress for the weather? Right-click, settings, weather."};
const HintText kGreetingHint = {"Huhu!", "Hi there!"};
const HintText kSaveFailedHint = {"Das konnte ich nicht speichern.", "I could not save that."};

HintChoice next_hint(HintState& state, const HintMoment& moment) {
  HintChoice choice;
  // This return and the next leave the state untouched, so a hint is put off, not lost.
  if (!moment.shown || moment.transition) return choice;
  // Hints never interrupt or crowd other speech.
  if (moment.bubble_shown || moment.now_ms - moment.bubble_seen_ms < kBubbleGapMs) return choice;
  // Steps 0 to 3 each say a line. The call after them finds step 4, says nothing and asks for a
  // save, so the introduction counts as done only once its last bubble has gone.
  if (state.intro_step >= 0) {
    if (state.intro_step < kIntroLines) {
      bool no_icon = state.intro_step == kIntroTrayLine && !moment.tray_shown;
      choice.text = no_icon ? &kIntroMenuHint : &kIntroHints[state.intro_step];
      choice.duration_ms = kIntroLineMs;
      ++state.intro_step;
      return choice;
    }
    state.intro_done = true;
    state.intro_step = kIntroOver;
    choice.save = true;
    return choice;
  }
  // Checked after the introduction, whose lines therefore do not wait for the start delay.
  uint32_t since_start_ms = moment.now_ms - moment.start_ms;
  if (since_start_ms < kHintStartDelayMs) return choice;
  if (state.updated) {
    state.updated = false;
    choice.text = &kUpdateHint;
    choice.duration_ms = kUpdateHintMs;
    return choice;
  }
  if (state.port_moved) {
    state.port_moved = false;
    choice.text = &kPortHint;
    choice.duration_ms = kPortHintMs;
    return choice;
  }
  // With a tray present this falls through, and the weather offer gets its turn in the same call.
  if (state.no_tray) {
    state.no_tray = false;
    // A tray that came while other lines were said shows the icon by now.
    if (!moment.tray_shown) {
      choice.text = &kNoTrayHint;
      choice.duration_ms = kNoTrayHintMs;
      return choice;
    }
  }
  // A running work phase only postpones the offer, since the flag is still unset.
  if (state.weather_hint_done || since_start_ms < kWeatherHintDelayMs || moment.pomodoro_work) {
    return choice;
  }
  // Decided once in the program's life, said only when it would help.
  state.weather_hint_done = true;
  // Set even when no text follows, so the caller must heed save when text is null.
  choice.save = true;
  if (!moment.weather_on) {
    choice.text = &kWeatherHint;
    choice.duration_ms = kWeatherHintMs;
  }
  return choice;
}

std::string format_hint(const HintText& text, bool english, const std::string& name) {
  const char* format = english ? text.english : text.german;
  // The first pass only measures: "Huhu!" gives 5. The second is told 6 bytes, so its closing null
  // lands on the string's own terminator and no character is lost. A format without "%s" ignores
  // the name.
  int length = std::snprintf(nullptr, 0, format, name.c_str());
  if (length <= 0) return {};
  std::string line(static_cast<size_t>(length), '\0');
  std::snprintf(line.data(), line.size() + 1, format, name.c_str());
  // A fixed buffer would cut a long name inside a character.
  return vormelind::cut_utf8(line, kHintBytes - 1);
}

}  // namespace tavik
