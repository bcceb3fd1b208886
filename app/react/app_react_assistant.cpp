// What the character makes of the coding assistant: reactions to its
// signals, the focus while sessions wait for the user, the row of session
// chips, remarks on what it is doing, the status icon and the reminder to
// drink after a long stretch of work.
#include <cstdio>

#include "app/app_steps.h"
#include "app/screen/screen_grid.h"
#include "assistant/claude_status.h"
#include "core/deadline.h"
#include "core/platform_services.h"
#include "ui/object.h"

namespace vormelind {
namespace {

constexpr uint32_t kReactionIconMs = 6000;
constexpr uint32_t kDrinkIconMs = 20000;
// Shortest time between two activity remarks; the long-build line starts this gap too.
constexpr uint32_t kRemarkGapMs = 90000;
constexpr uint32_t kRemarkMs = 3000;
constexpr uint32_t kSignalLineMs = 4000;
constexpr uint32_t kMergedLineMs = 4500;
constexpr uint32_t kLongBuildLineMs = 3500;
constexpr uint32_t kDrinkLineMs = 7000;
constexpr uint32_t kSessionListMs = 5000;
constexpr uint32_t kChipBlinkMs = 450;
constexpr uint32_t kHappyMs = 6000;
constexpr size_t kWaitingTextBytes = 48;
constexpr size_t kListedSessions = 4;
constexpr ui::Opa kChipDimmed = 51;
constexpr uint32_t kIdleChipColour = 0x6D7196;

// The values are separate bits because assistant_icons joins the long-build bit to an activity's
// icon before the result goes to the view as one number.
enum Icon : uint16_t {
  kIconThinking = 1, kIconReading = 2, kIconWriting = 4, kIconRunning = 8, kIconBuilding = 16,
  kIconLongBuild = 32, kIconTesting = 64, kIconPassed = 128, kIconFailure = 256,
  kIconSubagent = 512, kIconMerged = 1024, kIconDrink = 2048
};

// Row numbers into kAssistantLines and into a character's own assistant_lines. Both are read by
// position, so a new row has to go in at the same place everywhere.
enum LineRow : int {
  kRowReading, kRowWriting, kRowRunning, kRowBuilding, kRowLongBuild, kRowTesting, kRowPassed,
  kRowFailed, kRowBuildFailed, kRowSubagent, kRowMerged, kRowDrink
};

struct ActivityLook {
  uint16_t icon;
  uint32_t colour;
  int remark_row;  // -1: no remark
  const char* de;
  const char* en;
};

// In SessionActivity order.
constexpr ActivityLook kActivities[] = {
    {0, kIdleChipColour, -1, "Pause", "idle"},
    {kIconThinking, 0xB7A6FF, -1, "denkt", "thinking"},
    {kIconReading, 0x6CB6FF, kRowReading, "liest", "reading"},
    {kIconWriting, 0x7EE07E, kRowWriting, "schreibt", "writing"},
    {kIconRunning, 0xFFB14A, kRowRunning, "führt aus", "running"},
    {kIconBuilding, 0xFFD84A, kRowBuilding, "baut", "building"},
    {kIconTesting, 0xFF7AD9, kRowTesting, "testet", "testing"},
    {kIconSubagent, 0x5EE6E6, kRowSubagent, "Helfer", "helper"},
};

// A value outside the table falls back to entry 0, the idle look, so callers can use the result
// without checking the activity first.
const ActivityLook& look(SessionActivity activity) {
  const size_t index = static_cast<size_t>(activity);
  return kActivities[index < std::size(kActivities) ? index : 0];
}

struct LineSet {
  std::initializer_list<const char*> de;
  std::initializer_list<const char*> en;
};

// Rows follow LineRow. Both languages of a row need at least one line, because assistant_line
// takes a remainder by the list's size and an empty list would divide by zero.
const LineSet kAssistantLines[kAssistantLineCount] = {
    {{"Ich lese mit!", "Mal sehen, was da steht\u00a0…", "Claude liest gerade."},
     {"Reading along!", "Let's see what it says\u00a0…", "Claude is reading."}},
    {{"Tipp, tipp, tipp!", "Claude schreibt Code.", "Ich tippe mit!"},
     {"Tap, tap, tap!", "Claude is writing code.", "I'm typing too!"}},
    {{"Da läuft was.", "Befehl ausgeführt!"}, {"Something's running.", "Command away!"}},
    {{"Es wird gebaut!", "Bauarbeiten\u00a0…"}, {"Building!", "Under construction\u00a0…"}},
    {{"Puh, das dauert\u00a0…", "Der Build schwitzt. Ich auch."},
     {"Phew, this takes a while\u00a0…", "The build is sweating. Me too."}},
    {{"Daumen drücken!", "Tests laufen\u00a0…"}, {"Fingers crossed!", "Tests running\u00a0…"}},
    {{"Alles grün!", "Tests bestanden! Juhu!", "Grün, grün, grün!"},
     {"All green!", "Tests passed! Yay!", "Green, green, green!"}},
    {{"Rot. Grrr!", "Ein Test ist rot\u00a0…", "Mist, das klappt noch nicht."},
     {"Red. Grrr!", "A test went red\u00a0…", "Darn, not there yet."}},
    {{"Der Build ist kaputt!", "Fehler beim Bauen\u00a0…"}, {"The build broke!", "Build error\u00a0…"}},
    {{"Claude holt sich Hilfe.", "Ein Helfer ist unterwegs!"},
     {"Claude called for help.", "A helper is on the way!"}},
    {{"Gemergt! Feuerwerk!", "Geschafft! Ab in main!"},
     {"Merged! Fireworks!", "Done! Into main it goes!"}},
    {{"Trink mal was!", "Kurz aufstehen und strecken?", "Zeit für ein Glas Wasser!"},
     {"Have a drink!", "Stand up and stretch for a bit?", "Time for a glass of water!"}},
};

// The enum value is the bit position in the show setting: a kind with value 3 is shown when the
// mask has 8 set.
bool shows(const Settings& settings, ShownActivity kind) {
  return (settings.claude.show & (1u << static_cast<uint8_t>(kind))) != 0;
}

}  // namespace

// The focus is shared with calendar reminders and alerts, and its owner is known by its text. The
// flag alone is not enough, as it can still be set for a moment after another owner has taken the
// focus.
bool App::Steps::assistant_focus_held(const App& app) {
  return app.assistant_waiting_focus_ && app.focus_on_ &&
         app.focus_owner_ == app.assistant_focus_text_;
}

// The steps build on one another: timed icons run out first, then the sessions are brought up to
// date, signals are handled, the focus follows, and the chips and status icons are drawn from the
// result.
void App::Steps::update_assistant(App& app, uint32_t now_ms) {
  if (app.reaction_icon_ != 0 && deadline_reached(now_ms, app.reaction_icon_end_ms_)) {
    app.reaction_icon_ = 0;
  }
  if (app.drink_icon_on_ && deadline_reached(now_ms, app.drink_icon_end_ms_)) {
    app.drink_icon_on_ = false;
  }
  if (app.settings_.modules.claude) {
    app.claude_.expire(now_ms);
  } else {
    if (!app.claude_.sessions.empty()) app.claude_.clear();
    // Has to come before the flag is cleared below, because assistant_focus_held reads that flag
    // and would otherwise leave the focus standing.
    if (assistant_focus_held(app)) set_focus(app, false, nullptr);
    app.assistant_waiting_focus_ = false;
    app.assistant_dismissed_ = false;
  }
  // Taken after expire or clear, since first_waiting and active are indices into the session list
  // as it stands now.
  const ClaudeSummary summary = app.claude_.summary(now_ms);
  // Empties the queue in one pass. When several signals bring a reaction icon, the last one
  // handled is the one that stays.
  for (ClaudeSignal signal = app.claude_.pop_event(); signal != ClaudeSignal::None;
       signal = app.claude_.pop_event()) {
    react_to_assistant(app, signal, summary, now_ms);
  }
  update_waiting_focus(app, summary);
  // Chips are rebuilt and remarks considered only when the session data has a new version, not on
  // each pass.
  if (static_cast<int32_t>(app.claude_.version) != app.assistant_version_seen_) {
    app.assistant_version_seen_ = static_cast<int32_t>(app.claude_.version);
    fill_session_chips(app, summary);
    remark_on_activity(app, summary, now_ms);
  }
  // Runs after the chips are filled, so that new chips get their opacity in the same pass.
  blink_waiting_chips(app, now_ms);
  if (app.settings_.modules.claude && app.settings_.claude.drink_reminder)
    drink_reminder(app, now_ms);
  // Computed last, because the signals handled above may have set a new reaction icon. The view is
  // told only when the value differs from the one it was last given.
  const uint16_t icons = assistant_icons(app, summary);
  if (icons != app.status_icons_) {
    app.status_icons_ = icons;
    app.view_.set_status_icons(icons, now_ms);
  }
}

void App::Steps::react_to_assistant(App& app, ClaudeSignal signal, const ClaudeSummary& summary,
                                    uint32_t now_ms) {
  sim::log_printf("claude: %s\n", claude_signal_name(signal));
  const bool quiet = app.mood_engine_.in_quiet_hours(app.current_hour());
  CharacterAnimator& animator = app.view_.animator();
  // The common part of a visible reaction. The icon's end time is checked at the top of
  // update_assistant, so a later reaction simply replaces both icon and end time.
  auto react = [&](uint16_t icon, SoundId sound, int row, uint32_t line_ms) {
    app.reaction_icon_ = icon;
    app.reaction_icon_end_ms_ = now_ms + kReactionIconMs;
    play_sound(app, sound);
    app.say(assistant_line(app, row), line_ms);
    app.skip_mood_phrase_ = true;
  };

  // During a pomodoro focus, signals are still counted, but bring no icon, line or movement. The
  // waiting sound is the one thing that can still be heard, and only in the Waiting mood outside
  // quiet hours.
  if (app.pomodoro_focus_) {
    switch (signal) {
      case ClaudeSignal::WaitingStarted:
        if (app.mood_ == Mood::Waiting && !quiet) play_sound(app, SoundId::ClaudeWaiting);
        break;
      case ClaudeSignal::Done:
        count_assistant_task(app);
        break;
      case ClaudeSignal::TestsPassed:
        app.note_journal(JournalCounter::TestsPassed);
        break;
      case ClaudeSignal::TestsFailed:
        app.note_journal(JournalCounter::TestsFailed);
        break;
      default:
        // Depends on the declaration order of ClaudeSignal: here only values above LongBuild set
        // the flag. Moving an entry across LongBuild changes what happens during a pomodoro focus.
        if (static_cast<uint8_t>(signal) > static_cast<uint8_t>(ClaudeSignal::LongBuild)) {
          app.skip_mood_phrase_ = true;
        }
        break;
    }
    return;
  }

  switch (signal) {
    case ClaudeSignal::WaitingStarted:
      // A new wait cancels an earlier dismissal, so update_waiting_focus, which runs later in the
      // same pass, may take the focus again.
      app.assistant_dismissed_ = false;
      if (app.mood_ == Mood::Waiting && !quiet) play_sound(app, SoundId::ClaudeWaiting);
      break;
    case ClaudeSignal::Done:
      count_assistant_task(app);
      // A finished task counts as activity only if no other session is waiting and no focus is
      // held.
      if (!quiet && summary.waiting_count == 0 && !app.focus_on_) {
        app.mood_engine_.note_activity(0, now_ms);
      }
      break;
    case ClaudeSignal::TestsPassed:
      // Noted before the checks below, so the journal counts passed tests even in quiet hours or
      // when testing is not shown.
      app.note_journal(JournalCounter::TestsPassed);
      if (!shows(app.settings_, ShownActivity::Testing) || quiet) break;
      // The mood is left alone while a focus is on; the hop, icon, sound and line still follow.
      if (!app.focus_on_) app.mood_engine_.force_mood(Mood::Happy, now_ms, kHappyMs);
      animator.hop(now_ms);
      react(kIconPassed, SoundId::ClaudeTestsPassed, kRowPassed, kSignalLineMs);
      break;
    case ClaudeSignal::TestsFailed:
      app.note_journal(JournalCounter::TestsFailed);
      if (!shows(app.settings_, ShownActivity::Testing) || quiet) break;
      // When the scene plays, it stands in for the shake, icon, sound and line.
      if (tests_red_scene(app, now_ms)) {
        app.skip_mood_phrase_ = true;
        break;
      }
      animator.shake(now_ms);
      react(kIconFailure, SoundId::ClaudeTestsFailed, kRowFailed, kSignalLineMs);
      break;
    case ClaudeSignal::BuildFailed:
      if (!shows(app.settings_, ShownActivity::Building) || quiet) break;
      animator.shake(now_ms);
      react(kIconFailure, SoundId::ClaudeTestsFailed, kRowBuildFailed, kSignalLineMs);
      break;
    case ClaudeSignal::Merged:
      if (!shows(app.settings_, ShownActivity::Merged) || quiet) break;
      if (app.current_page_ != 0) app.show_page(0);
      app.view_.start_fireworks(now_ms);
      if (!app.focus_on_) app.mood_engine_.force_mood(Mood::Happy, now_ms, kHappyMs);
      animator.hop(now_ms);
      react(kIconMerged, SoundId::ClaudeMerged, kRowMerged, kMergedLineMs);
      break;
    case ClaudeSignal::LongBuild:
      // Milder than the other reactions: it does not switch to page 0 or replace a bubble, and is
      // dropped if either is in the way.
      if (!shows(app.settings_, ShownActivity::Building) || quiet || app.current_page_ != 0 ||
          app.bubble_shown_) {
        break;
      }
      app.say(assistant_line(app, kRowLongBuild), kLongBuildLineMs);
      // Counts as a remark, so remark_on_activity stays silent for the next 90000 ms.
      app.last_remark_ms_ = now_ms;
      app.remark_made_ = true;
      app.skip_mood_phrase_ = true;
      break;
    default:
      app.skip_mood_phrase_ = true;
      break;
  }
}

// Takes, renews or gives back the focus for waiting sessions. assistant_waiting_focus_ says that
// the focus was taken here, and assistant_dismissed_ that it was ended from elsewhere while
// sessions were still waiting.
void App::Steps::update_waiting_focus(App& app, const ClaudeSummary& summary) {
  const int32_t waiting = summary.waiting_count;
  if (app.assistant_waiting_focus_) {
    // Three ways to lose the focus. If it is off altogether, that counts as a dismissal and it is
    // not taken again for this wait. If another owner has it, only the claim is dropped, so it can
    // be taken again once free. If nobody waits any more, it is given back.
    if (!app.focus_on_) {
      app.assistant_dismissed_ = true;
      app.assistant_waiting_focus_ = false;
    } else if (app.focus_owner_ != app.assistant_focus_text_) {
      app.assistant_waiting_focus_ = false;
    } else if (waiting == 0) {
      set_focus(app, false, nullptr);
    }
  }
  // With nobody waiting, the next wait starts afresh. The text may be cleared only after the
  // ownership test above, which compares it with focus_owner_.
  if (waiting == 0) {
    app.assistant_waiting_focus_ = false;
    app.assistant_dismissed_ = false;
    app.assistant_focus_text_.clear();
    return;
  }

  const bool english = app.settings_.language == "en";
  std::string text;
  if (waiting >= 2) {
    char line[kWaitingTextBytes + 1];
    std::snprintf(line, sizeof line, english ? "%d sessions waiting" : "%d Sitzungen warten",
                  static_cast<int>(waiting));
    text = line;
  } else {
    const ClaudeSession* session = nullptr;
    // first_waiting may be negative, and is checked against the list before use. Without a usable
    // session, or with one that has neither message nor project, the general sentence is used.
    if (summary.first_waiting >= 0 &&
        static_cast<size_t>(summary.first_waiting) < app.claude_.sessions.size()) {
      session = &app.claude_.sessions[static_cast<size_t>(summary.first_waiting)];
    }
    if (session != nullptr && !session->message.empty()) {
      text = session->message;
    } else if (session != nullptr && !session->project.empty()) {
      text = "Claude: " + session->project;
    } else {
      text = english ? "Claude is waiting for you" : "Claude wartet auf dich";
    }
  }

  if (app.assistant_dismissed_) return;
  // A focus held by something else is not pushed aside. Nothing is stored, so the next pass tries
  // again.
  if (app.focus_on_ && !app.assistant_waiting_focus_) return;
  // Waking and setting the focus happen only when the text changes, for example from "2 sessions
  // waiting" to "3 sessions waiting".
  if (app.assistant_waiting_focus_ && app.assistant_focus_text_ == text) return;
  // Stored before set_focus is called, because the pointer passed there is into this member, and
  // later ownership tests compare against it.
  app.assistant_focus_text_ = std::move(text);
  app.assistant_waiting_focus_ = true;
  wake(app, EventSource::Claude);
  set_focus(app, true, app.assistant_focus_text_.c_str());
}

// Builds the row anew instead of changing chips in place. chip_waiting_ gets one entry per chip in
// the same order, which blink_waiting_chips relies on to find the chips by index.
void App::Steps::fill_session_chips(App& app, const ClaudeSummary& summary) {
  if (app.assistant_row_ == nullptr) return;
  app.assistant_row_->clean();
  app.chip_waiting_.clear();
  // Matches neither phase 0 nor 1, so the next blink sets the opacity even if the phase has not
  // changed.
  app.chip_blink_phase_ = -1;
  ++app.row_content_;
  if (!app.settings_.modules.claude || app.claude_.sessions.empty()) {
    app.assistant_row_->add_flag(ui::ObjectFlag::Hidden);
    return;
  }
  const int32_t side = 2 * app.pixel_scale_;
  for (size_t i = 0; i < app.claude_.sessions.size(); ++i) {
    const ClaudeSession& session = app.claude_.sessions[i];
    uint32_t colour = kIdleChipColour;
    // Waiting wins over the activity. An activity hidden by the settings keeps its chip but gets
    // the idle colour, so the number of chips still equals the number of sessions.
    if (session.waiting) {
      colour = app.def_ != nullptr ? app.def_->assistant_waiting_colour : kIdleChipColour;
    } else if (claude_show_allows(session.activity, app.settings_.claude.show)) {
      colour = look(session.activity).colour;
    }
    ui::Object* chip = make_panel(*app.assistant_row_, colour);
    chip->set_size(side, side);
    if (static_cast<int32_t>(i) == summary.active && app.def_ != nullptr) {
      chip->set_border_color(app.def_->assistant_highlight_colour);
      chip->set_border_width(1);
    }
    app.chip_waiting_.push_back(session.waiting);
  }
  app.assistant_row_->remove_flag(ui::ObjectFlag::Hidden);
}

void App::Steps::blink_waiting_chips(App& app, uint32_t now_ms) {
  if (app.assistant_row_ == nullptr || app.assistant_row_->has_flag(ui::ObjectFlag::Hidden)) return;
  // The phase comes from the clock, so waiting chips blink together. At 1000 ms, 1000 / 450 = 2
  // gives phase 0, full opacity; at 1400 ms, 3 gives phase 1, dimmed.
  const int32_t phase = static_cast<int32_t>((now_ms / kChipBlinkMs) % 2);
  if (phase == app.chip_blink_phase_) return;
  app.chip_blink_phase_ = phase;
  for (size_t i = 0; i < app.chip_waiting_.size() && i < app.assistant_row_->child_count(); ++i) {
    if (app.chip_waiting_[i])
      app.assistant_row_->child(i)->set_opa(phase == 1 ? kChipDimmed : ui::kOpaCover);
  }
}

void App::Steps::remark_on_activity(App& app, const ClaudeSummary& summary, uint32_t now_ms) {
  const SessionActivity activity = summary.activity;
  if (activity == app.last_remark_activity_) return;
  // Remembered before the conditions are checked. A change that falls in quiet hours or on another
  // page is therefore used up, and is not remarked on later.
  app.last_remark_activity_ = activity;
  const int row = look(activity).remark_row;
  if (row < 0 || !claude_show_allows(activity, app.settings_.claude.show) || app.pomodoro_focus_ ||
      app.mood_engine_.in_quiet_hours(app.current_hour()) || app.current_page_ != 0 ||
      app.bubble_shown_ || app.focus_on_ ||
      (app.remark_made_ && now_ms - app.last_remark_ms_ < kRemarkGapMs)) {
    return;
  }
  // Values 0 to 49 go on, so about half of the chances lead to a remark. A miss does not start the
  // gap.
  if (next_random(app) % 100 > 49) return;
  app.last_remark_ms_ = now_ms;
  app.remark_made_ = true;
  app.say(assistant_line(app, row), kRemarkMs);
  app.skip_mood_phrase_ = true;
}

void App::Steps::drink_reminder(App& app, uint32_t now_ms) {
  // During a pomodoro focus or quiet hours the return comes before note_drink, so the reminder is
  // not used up and the next pass asks again.
  if (!app.claude_.drink_due(now_ms, uint32_t{app.settings_.claude.drink_after_min} * kMinuteMs) ||
      app.pomodoro_focus_ || app.mood_engine_.in_quiet_hours(app.current_hour())) {
    return;
  }
  app.claude_.note_drink(now_ms);
  if (app.current_page_ != 0) app.show_page(0);
  app.drink_icon_end_ms_ = now_ms + kDrinkIconMs;
  app.drink_icon_on_ = true;
  app.view_.animator().hop(now_ms);
  play_sound(app, SoundId::ClaudeDrink);
  app.say(assistant_line(app, kRowDrink), kDrinkLineMs);
  app.skip_mood_phrase_ = true;
}

// Picks by rank: nothing while off, in a pomodoro focus, tired or asleep, then the reaction icon,
// the drink icon, and last the current activity.
uint16_t App::Steps::assistant_icons(const App& app, const ClaudeSummary& summary) {
  if (!app.settings_.modules.claude || app.pomodoro_focus_ || app.mood_ == Mood::Tired ||
      app.mood_ == Mood::Asleep) {
    return 0;
  }
  if (app.reaction_icon_ != 0) return app.reaction_icon_;
  if (app.drink_icon_on_) return kIconDrink;
  // A hidden activity appears as thinking, so the icon does not give away what is being done.
  if (!claude_show_allows(summary.activity, app.settings_.claude.show)) return kIconThinking;
  uint16_t value = look(summary.activity).icon;
  // A long build while building gives 16 | 32 = 48, both icons at once.
  if (summary.long_build) value |= kIconLongBuild;
  return value;
}

// The character's own lines come first; the built-in ones serve when it has none or pick_phrase
// finds nothing. A row out of range gives null.
const char* App::Steps::assistant_line(App& app, int row) {
  if (row < 0 || row >= kAssistantLineCount) return nullptr;
  if (app.def_ != nullptr && app.def_->assistant_lines != nullptr) {
    if (const char* line = pick_phrase(app, app.def_->assistant_lines[row])) return line;
  }
  const std::initializer_list<const char*>& lines =
      app.settings_.language == "en" ? kAssistantLines[row].en : kAssistantLines[row].de;
  return lines.begin()[next_random(app) % lines.size()];
}

// Names the first four sessions, one per line, and adds an ellipsis line if there are more: six
// sessions give five lines. Unlike the chips, it names activities without looking at the show
// setting.
void App::Steps::say_session_list(App& app) {
  const bool english = app.settings_.language == "en";
  std::string text;
  const size_t listed = std::min(app.claude_.sessions.size(), kListedSessions);
  for (size_t i = 0; i < listed; ++i) {
    const ClaudeSession& session = app.claude_.sessions[i];
    if (i > 0) text += '\n';
    text += session.project.empty() ? "Claude" : session.project;
    text += ": ";
    if (session.waiting) {
      text += english ? "waiting" : "wartet";
    } else {
      text += english ? look(session.activity).en : look(session.activity).de;
    }
  }
  if (app.claude_.sessions.size() > kListedSessions) text += "\n…";
  app.say(text.c_str(), kSessionListMs);
}

}  // namespace vormelind
