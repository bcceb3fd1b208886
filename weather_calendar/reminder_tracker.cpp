/*
 * Finds the appointments whose lead or start reminder is due at a given moment, and words the
 * announcement. collect_due is meant to be called again and again on one tracker: the entries it
 * keeps between calls stop a reminder from coming twice. reminder_template picks a sentence by the
 * same started flag a due reminder carries, and fill_reminder_template puts the texts into it.
 */
#include "weather_calendar/reminder_tracker.h"

#include <algorithm>

#include "weather_calendar/agenda_text.h"

namespace vormelind {
namespace {

constexpr int64_t kEntryLifetimeS = 86400;
// A start reminder may still come this long after the start, so a calendar
// step that arrives a little late does not lose it.
constexpr int64_t kStartGraceS = 119;

}  // namespace

void ReminderTracker::collect_due(const std::vector<CalendarEvent>& events, int64_t now,
                                  bool suppress, bool quiet, std::vector<DueReminder>& out) {
  // Runs even while reminders are disabled, so old entries do not pile up. A day is far longer
  // than the start grace, so no entry goes while its event could still be announced.
  std::erase_if(entries,
                [now](const ReminderEntry& e) { return e.start < now - kEntryLifetimeS; });
  if (!enabled) return;
  const int64_t lead = std::max<int64_t>(lead_s, 0);
  for (const CalendarEvent& event : events) {
    // With a lead of 600 s, an event is looked at from 600 s before its start until 119 s after
    // it, both ends included.
    if (event.all_day || now > event.start + kStartGraceS || now < event.start - lead) continue;
    const uint32_t id = event.hash();
    const bool started = now >= event.start;
    bool due = false;
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [id](const ReminderEntry& e) { return e.id == id; });
    if (entry != entries.end()) {
      if (!started && !entry->lead_done && lead_s > 0 && !suppress) {
        due = true;
        entry->lead_done = true;
      } else if (started && !entry->start_done && !suppress) {
        due = true;
        // Once the start is announced, a reminder ahead of it would be pointless.
        entry->lead_done = true;
        entry->start_done = true;
      }
    } else if (!suppress && (started || lead_s > 0)) {
      due = true;
      // lead_done is set in both cases; start_done only if the event has begun, so after a lead
      // reminder the start reminder still follows.
      entries.push_back(ReminderEntry{id, event.start, true, started});
    }
    if (due) out.push_back(DueReminder{started, event, quiet, event.start - now});
  }
}

std::optional<ReminderEntry> ReminderTracker::find(uint32_t id) const {
  for (const ReminderEntry& entry : entries) {
    if (entry.id == id) return entry;
  }
  return std::nullopt;
}

const char* reminder_template(bool started, bool german, int32_t index) {
  if (started) {
    if (index == 1) return german ? "Los geht's: {title}." : "Here we go: {title}.";
    // Any index without its own wording falls back to this first template.
    return german ? "Jetzt: {title}!" : "Now: {title}!";
  }
  if (index == 1) {
    return german ? "Nicht vergessen: {title} um {time}!" : "Don't forget: {title} at {time}!";
  }
  if (index == 2) return "Psst! {In}: {title}.";
  return "{title} {in}!";
}

std::string fill_reminder_template(const char* text, std::string_view title,
                                   std::string_view in_text, std::string_view time_text) {
  if (text == nullptr) return std::string();
  std::string sentence = text;
  std::string capitalised(in_text);
  // Only an ASCII letter is raised; a text starting with a digit or a multi-byte character stays
  // unchanged.
  if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') {
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
  }
  replace_all(sentence, "{In}", capitalised);
  replace_all(sentence, "{in}", in_text);
  replace_all(sentence, "{time}", time_text);
  replace_all(sentence, "{title}", title);
  return sentence;
}

}  // namespace vormelind
