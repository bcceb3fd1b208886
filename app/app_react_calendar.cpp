// Calendar reminders: shortly before an appointment the character says what
// is coming and holds a focus with it until it begins; when it begins, the
// character says so. During focused work a reminder only shows in the focus
// panel.
#include <algorithm>

#include "app/app.h"
#include "core/text_helpers.h"
#include "core/platform_services.h"
#include "ui/label.h"
#include "ui/object.h"
#include "weather_calendar/agenda_text.h"
#include "weather_calendar/reminder_tracker.h"

namespace vormelind {
namespace {

constexpr uint32_t kCheckEveryMs = 1000;
// Seconds after the start for which an advance reminder stays up.
constexpr int64_t kSoonShownS = 60;
// In focused work nothing is spoken at the start, so the panel shows it longer: 300 / 60 = 5
// minutes.
constexpr int64_t kQuietStartShownS = 300;
constexpr size_t kTitleBytes = 40;
constexpr size_t kLineTitleBytes = 22;
constexpr uint32_t kStartLineMs = 4500;
constexpr uint32_t kSoonLineMs = 7000;

}  // namespace

void App::configure_reminders() {
  // Minutes become seconds in 64 bits to match the calendar's times: 10 gives 600.
  reminders_.lead_s = int64_t{settings_.calendar.lead_min} * 60;
  if (settings_.modules.calendar) {
    // Turning announcements off stops new reminders but leaves one already shown to run out.
    // Switching the whole module off ends it at once.
    reminders_.enabled = settings_.calendar.announce;
  } else {
    reminders_.enabled = false;
    if (reminder_shown_) end_reminder();
  }
}

void App::update_calendar(uint32_t now_ms) {
  if (!clock_.valid()) {
    // The calendar is still updated without a clock, but reminders need the time and wait.
    calendar_.set_clock(false, 0);
    calendar_.update(now_ms);
    return;
  }
  const int64_t utc = utc_now();
  calendar_.set_clock(true, utc);
  calendar_.update(now_ms);
  // The calendar is updated on each call, the reminders are looked at once a second.
  if (now_ms - last_reminder_check_ms_ < kCheckEveryMs) return;
  last_reminder_check_ms_ = now_ms;

  if (reminder_shown_) {
    // Something else may have taken the place since. A quiet reminder is still there if the panel
    // is visible with its text, a spoken one if the engine waits and the focus carries its line.
    const bool visible =
        reminder_quiet_
            ? focus_panel_ != nullptr && !focus_panel_->has_flag(ui::ObjectFlag::Hidden) &&
                  focus_label_->text() == reminder_line_
            : mood_engine_.waiting() && focus_owner_ == reminder_line_;
    if (!visible) {
      // Only forgotten, since the panel or focus now belongs to something else and must not be
      // cleared.
      reminder_shown_ = false;
    } else {
      const std::vector<CalendarEvent>& events = calendar_.events();
      const bool still_listed =
          std::any_of(events.begin(), events.end(), [this](const CalendarEvent& event) {
            return event.hash() == reminder_event_id_;
          });
      // An appointment that has left the list ends its reminder early.
      if (reminder_end_ <= utc || !still_listed || !settings_.modules.calendar) end_reminder();
    }
  }
  if (!settings_.modules.calendar) return;

  std::vector<DueReminder> due;
  reminders_.collect_due(calendar_.events(), utc, mood_engine_.in_quiet_hours(current_hour()),
                         pomodoro_focus_, due);
  // Started appointments come first, so the focus of an upcoming one is set last and stays. Each
  // group gets one announcement: of three starting together the first is named and the others
  // become "+2".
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
    if (first != nullptr) announce_reminder(*first, more, now_ms);
  }
}

void App::announce_reminder(const DueReminder& item, int more, uint32_t now_ms) {
  const bool german = settings_.language != "en";
  const TzRule& rule = calendar_.tz_rule();
  const std::string title = event_title(item.event, german, kTitleBytes);
  const std::string clock_text = format_clock_time(item.event.start, rule);
  std::string line = item.started ? (german ? "Jetzt:" : "Now:") : clock_text;
  line += ' ';
  // The title is shortened before the count is added, so a long title cannot push the count out,
  // as in "Now: Dentist +2".
  line += truncate_utf8(title, kLineTitleBytes);
  if (more > 0) line += " +" + std::to_string(more);

  sim::log_printf("calendar: %s%s\n", item.started ? "start" : "soon",
                  item.quiet ? " (quiet)" : "");
  // Stands before the quiet branch, so starts during focused work are counted too.
  if (item.started) note_journal(JournalCounter::Appointments);
  if (!item.quiet) wake(EventSource::Calendar);
  // The old reminder must end before its fields are overwritten, because end_reminder finds its
  // focus by the old line.
  if (reminder_shown_) end_reminder();
  reminder_event_id_ = item.event.hash();

  if (item.quiet) {
    // A quiet reminder gives way to a focus already held, and then leaves only the log line and
    // the count.
    if (focus_on_ || focus_panel_ == nullptr) return;
    focus_label_->set_text(line);
    focus_panel_->remove_flag(ui::ObjectFlag::Hidden);
    reminder_shown_ = true;
    reminder_quiet_ = true;
    reminder_line_ = std::move(line);
    // For an appointment at second 1000 the panel stays until 1300 once it has started, or until
    // 1060 when announced ahead.
    reminder_end_ = item.event.start + (item.started ? kQuietStartShownS : kSoonShownS);
    return;
  }

  const std::string text =
      fill_reminder_template(reminder_phrase(item.started), title,
                             relative_time_text(item.seconds_until, german), clock_text);
  CharacterAnimator& animator = view_.animator();
  if (item.started) {
    animator.hop(now_ms);
    // A start is only spoken: it holds no focus, so there is nothing to end later.
    say(text.c_str(), kStartLineMs);
  } else {
    if (current_page_ != 0) show_page(0);
    // Set before the focus, whose Waiting mood would otherwise sound its alert along with the
    // calendar sound.
    hold_mood_sounds(now_ms + kMoodSoundHoldMs);
    // The same text becomes owner and reminder_line_, which is how the reminder recognises its
    // focus later. The line is moved only after this use.
    set_focus(true, line.c_str());
    reminder_shown_ = true;
    reminder_quiet_ = false;
    reminder_line_ = std::move(line);
    reminder_end_ = item.event.start + kSoonShownS;
    animator.hop(now_ms);
    play_sound(SoundId::Calendar);
    say(text.c_str(), kSoonLineMs);
  }
  skip_mood_phrase_ = true;
}

const char* App::reminder_phrase(bool started) {
  if (def_ != nullptr) {
    // The character's own lines go first; null from pick_phrase leads on to the general templates.
    const char* own = pick_phrase(started ? def_->reminder_now_lines : def_->reminder_soon_lines);
    if (own != nullptr) return own;
  }
  const int32_t count = started ? kStartReminderTemplates : kLeadReminderTemplates;
  // The remainder keeps the index within 0 to count - 1: 7 with three templates gives 1.
  const int32_t index = static_cast<int32_t>(next_random() % static_cast<uint32_t>(count));
  return reminder_template(started, settings_.language != "en", index);
}

void App::end_reminder() {
  if (reminder_quiet_) {
    // The panel is hidden only if no focus has taken it over.
    if (!focus_on_ && focus_panel_ != nullptr) focus_panel_->add_flag(ui::ObjectFlag::Hidden);
  } else if (focus_on_ && focus_owner_ == reminder_line_) {
    set_focus(false, nullptr);
  }
  reminder_shown_ = false;
}

std::string App::today_summary() {
  // An empty string means there is nothing to say about the day.
  if (!settings_.modules.calendar || !settings_.calendar.greeting || !clock_.valid()) return {};
  const CalendarStatus status = calendar_.status();
  // Stale and simulated events still give a summary; with any other status besides Ok the list is
  // not used.
  if (status != CalendarStatus::Ok && status != CalendarStatus::Stale &&
      status != CalendarStatus::Simulated) {
    return {};
  }
  return day_summary_sentence(calendar_.events(), utc_now(), calendar_.tz_rule(),
                              settings_.language != "en");
}

}  // namespace vormelind
