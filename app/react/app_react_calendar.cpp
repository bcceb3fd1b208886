// Calendar reminders: shortly before an appointment the character says what
// is coming and holds a focus with it until it begins; when it begins, the
// character says so. During focused work a reminder only shows in the focus
// panel.
#include <algorithm>

#include "app/app_steps.h"
#include "core/text_helpers.h"
#include "core/platform_services.h"
#include "ui/label.h"
#include "ui/object.h"
#include "weather_calendar/agenda_text.h"
#include "weather_calendar/reminder_tracker.h"

namespace vormelind {
namespace {

constexpr uint32_t kCheckEveryMs = 1000;
// Counted from the start of the appointment, not from when the reminder appeared.
constexpr int64_t kSoonShownS = 60;
constexpr int64_t kQuietStartShownS = 300;
constexpr size_t kTitleBytes = 40;
constexpr size_t kLineTitleBytes = 22;
constexpr uint32_t kStartLineMs = 4500;
constexpr uint32_t kSoonLineMs = 7000;

}  // namespace

// Switching the module off takes down a reminder at once. Switching off only the announcements
// stops new ones, while one already showing runs to its end. A lead of 10 minutes becomes 600
// seconds.
void App::Steps::configure_reminders(App& app) {
  app.reminders_.lead_s = int64_t{app.settings_.calendar.lead_min} * 60;
  if (app.settings_.modules.calendar) {
    app.reminders_.enabled = app.settings_.calendar.announce;
  } else {
    app.reminders_.enabled = false;
    if (app.reminder_shown_) end_reminder(app);
  }
}

void App::Steps::update_calendar(App& app, uint32_t now_ms) {
  // Without a valid clock the calendar is still updated, but no reminder is judged, since due
  // times would mean nothing.
  if (!app.clock_.valid()) {
    app.calendar_.set_clock(false, 0);
    app.calendar_.update(now_ms);
    return;
  }
  const int64_t utc = app.utc_now();
  app.calendar_.set_clock(true, utc);
  app.calendar_.update(now_ms);
  // Limits the work below to once per second; the unsigned difference survives a wrap of the
  // counter.
  if (now_ms - app.last_reminder_check_ms_ < kCheckEveryMs) return;
  app.last_reminder_check_ms_ = now_ms;

  if (app.reminder_shown_) {
    // A quiet reminder lives in the focus panel, the other kind in the focus itself, so each is
    // looked for where it was put.
    const bool visible = app.reminder_quiet_
                             ? app.focus_panel_ != nullptr &&
                                   !app.focus_panel_->has_flag(ui::ObjectFlag::Hidden) &&
                                   app.focus_label_->text() == app.reminder_line_
                             : app.mood_engine_.waiting() && app.focus_owner_ == app.reminder_line_;
    if (!visible) {
      // Something else has taken the place. Only the flag is dropped, because end_reminder could
      // hide a panel that now shows another text.
      app.reminder_shown_ = false;
    } else {
      const std::vector<CalendarEvent>& events = app.calendar_.events();
      const bool still_listed = std::any_of(
          events.begin(), events.end(),
          [&app](const CalendarEvent& event) { return event.hash() == app.reminder_event_id_; });
      // Also ends the reminder when its appointment has left the list, which is found out by hash.
      if (app.reminder_end_ <= utc || !still_listed || !app.settings_.modules.calendar)
        end_reminder(app);
    }
  }
  if (!app.settings_.modules.calendar) return;

  std::vector<DueReminder> due;
  app.reminders_.collect_due(app.calendar_.events(), utc,
                             app.mood_engine_.in_quiet_hours(app.current_hour()),
                             app.pomodoro_focus_, due);
  // Starts go first, so that an upcoming appointment, which holds the focus, is announced last and
  // stays. One item per kind is named and the rest are counted: three starts give the first one
  // and " +2".
  for (const bool started : {true, false}) {
    const DueReminder* first = nullptr;
    int more = 0;
    for (const DueReminder& item : due) {
      if (item.started != started) continue;
      if (first == nullptr) {
        first = &item;
      } else {
        ++more;
      }
    }
    if (first != nullptr) announce_reminder(app, *first, more, now_ms);
  }
}

void App::Steps::announce_reminder(App& app, const DueReminder& item, int more, uint32_t now_ms) {
  const bool german = app.settings_.language != "en";
  const TzRule& rule = app.calendar_.tz_rule();
  const std::string title = event_title(item.event, german, kTitleBytes);
  const std::string clock_text = format_clock_time(item.event.start, rule);
  // This short line is both the text shown and the mark by which the reminder later recognises its
  // own focus or panel.
  std::string line = item.started ? (german ? "Jetzt:" : "Now:") : clock_text;
  line += ' ';
  line += truncate_utf8(title, kLineTitleBytes);
  if (more > 0) line += " +" + std::to_string(more);

  sim::log_printf("calendar: %s%s\n", item.started ? "start" : "soon",
                  item.quiet ? " (quiet)" : "");
  if (item.started) app.note_journal(JournalCounter::Appointments);
  if (!item.quiet) wake(app, EventSource::Calendar);
  // The old reminder must end before its fields are overwritten, because end_reminder reads
  // reminder_quiet_ and reminder_line_ to know what to take down.
  if (app.reminder_shown_) end_reminder(app);
  app.reminder_event_id_ = item.event.hash();

  if (item.quiet) {
    // A focus already on keeps the panel, and the quiet reminder is then not shown, though a start
    // has already been noted in the journal.
    if (app.focus_on_ || app.focus_panel_ == nullptr) return;
    app.focus_label_->set_text(line);
    app.focus_panel_->remove_flag(ui::ObjectFlag::Hidden);
    app.reminder_shown_ = true;
    app.reminder_quiet_ = true;
    app.reminder_line_ = std::move(line);
    app.reminder_end_ = item.event.start + (item.started ? kQuietStartShownS : kSoonShownS);
    return;
  }

  const std::string text =
      fill_reminder_template(reminder_phrase(app, item.started), title,
                             relative_time_text(item.seconds_until, german), clock_text);
  CharacterAnimator& animator = app.view_.animator();
  // A start is only spoken: it takes no focus and leaves reminder_shown_ false.
  if (item.started) {
    animator.hop(now_ms);
    app.say(text.c_str(), kStartLineMs);
  } else {
    if (app.current_page_ != 0) app.show_page(0);
    hold_mood_sounds(app, now_ms + kMoodSoundHoldMs);
    // Uses the line before it is moved into reminder_line_ below; the other way round, the focus
    // would get an emptied string.
    set_focus(app, true, line.c_str());
    app.reminder_shown_ = true;
    app.reminder_quiet_ = false;
    app.reminder_line_ = std::move(line);
    app.reminder_end_ = item.event.start + kSoonShownS;
    animator.hop(now_ms);
    play_sound(app, SoundId::Calendar);
    app.say(text.c_str(), kSoonLineMs);
  }
  app.skip_mood_phrase_ = true;
}

// The character's own phrase comes first. Otherwise a template is drawn, with an index from 0 to
// count - 1.
const char* App::Steps::reminder_phrase(App& app, bool started) {
  if (app.def_ != nullptr) {
    const char* own =
        pick_phrase(app, started ? app.def_->reminder_now_lines : app.def_->reminder_soon_lines);
    if (own != nullptr) return own;
  }
  const int32_t count = started ? kStartReminderTemplates : kLeadReminderTemplates;
  const int32_t index = static_cast<int32_t>(next_random(app) % static_cast<uint32_t>(count));
  return reminder_template(started, app.settings_.language != "en", index);
}

// Takes down only what still belongs to the reminder: the panel if no focus is using it, or the
// focus if its owner text is still the reminder's line.
void App::Steps::end_reminder(App& app) {
  if (app.reminder_quiet_) {
    if (!app.focus_on_ && app.focus_panel_ != nullptr)
      app.focus_panel_->add_flag(ui::ObjectFlag::Hidden);
  } else if (app.focus_on_ && app.focus_owner_ == app.reminder_line_) {
    set_focus(app, false, nullptr);
  }
  app.reminder_shown_ = false;
}

std::string App::Steps::today_summary(App& app) {
  if (!app.settings_.modules.calendar || !app.settings_.calendar.greeting || !app.clock_.valid())
    return {};
  const CalendarStatus status = app.calendar_.status();
  // Stale data is still good enough for a summary; in other states the empty string tells the
  // caller there is nothing to say.
  if (status != CalendarStatus::Ok && status != CalendarStatus::Stale &&
      status != CalendarStatus::Simulated) {
    return {};
  }
  return day_summary_sentence(app.calendar_.events(), app.utc_now(), app.calendar_.tz_rule(),
                              app.settings_.language != "en");
}

}  // namespace vormelind
