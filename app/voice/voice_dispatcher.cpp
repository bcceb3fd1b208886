/*
 * Picks the answer for one intent by testing its word from top to bottom, where the first match
 * decides. Timer words that mean the music are sorted out first, since they would otherwise match
 * the "timer." prefix. Switches, calendar, characters, clock and small talk are answered by the
 * helpers above dispatch_intent. The switch, calendar and character helpers return at the first
 * obstacle they find, so a switch request or a new character goes out only after the checks before
 * it have passed.
 */
#include "app/voice/voice_dispatcher.h"

#include <string_view>

#include "app/voice/voice_dispatch_texts.h"
#include "assistant/timer_service.h"
#include "assistant/voice_answers.h"
#include "core/entity_ids.h"
#include "core/text_helpers.h"
#include "home_assistant/home_assistant_source.h"
#include "music/music_service.h"
#include "weather_calendar/agenda_text.h"
#include "weather_calendar/calendar_source.h"

namespace vormelind {
namespace {

constexpr size_t kSwitchTextBytes = 127;
constexpr size_t kCharacterTextBytes = 95;
constexpr size_t kClockTextBytes = 47;
constexpr size_t kNameTextBytes = 63;

// The last entry wins, as a later setting overrides an earlier one.
const NamedId* last_with_id(const NameList& list, std::string_view id) {
  // The scan does not stop at a match: for the ids a, b, a it returns the third entry. The pointer
  // leads into the caller's list and holds only while that list is unchanged; no match gives null.
  const NamedId* found = nullptr;
  for (const NamedId& entry : list) {
    if (entry.id == id) found = &entry;
  }
  return found;
}

// "Pause" and "go on" mean the music while it is the only thing going.
bool music_takes_timer_word(const VoiceIntent& intent, const IntentContext& context) {
  if (intent.intent != "timer.pause" && intent.intent != "timer.resume") return false;
  if (context.music == nullptr || !context.music->has_now_playing) return false;
  const TimerService* timer = context.timer;
  // An idle timer that still has an alert counts as going, so "pause" then stays with the timer. A
  // context without a timer leaves the word to the music.
  return timer == nullptr ||
         (timer->state == TimerState::Idle && timer->alert == TimerEvent::None);
}

HaAction switch_action(std::string_view intent) {
  if (intent == "ha.turn_on") return HaAction::TurnOn;
  if (intent == "ha.turn_off") return HaAction::TurnOff;
  return HaAction::Press;
}

IntentReply answer_switch(const VoiceIntent& intent, const IntentContext& context) {
  const bool german = context.german;
  // These answers come before the module check, so they are given with Home Assistant switched off
  // too. A reason other than the two tested counts as an unknown name.
  if (intent.intent == "ha.not_found") {
    if (intent.reason == "no_entities") return reply_with(kNoSwitchesYet, german);
    if (intent.reason == "ambiguous") return reply_with(kAmbiguousName, german);
    return reply_with(kUnknownName, german);
  }
  if (context.settings == nullptr || !context.settings->modules.home_assistant ||
      context.home_assistant == nullptr) {
    return reply_with(kHomeAssistantOff, german);
  }
  // Only what the user allowed for the voice may be switched.
  const NamedId* allowed = last_with_id(context.entities, intent.entity_id);
  if (allowed == nullptr) return reply_with(kNotAllowedToSwitch, german);

  HaAction action = switch_action(intent.intent);
  // With null for the last two arguments the result serves only as a yes or no. For "ha.turn_on"
  // on a scene it is no for TurnOn and yes for Press, so Press is sent; "ha.turn_off" has no such
  // second try and is refused.
  if (!ha_service_for(intent.entity_id, action, nullptr, nullptr)) {
    // Scenes and scripts have no "on"; turning one on runs it.
    const bool runs = action == HaAction::TurnOn &&
                      ha_service_for(intent.entity_id, HaAction::Press, nullptr, nullptr);
    if (!runs) return reply_with(kNotAllowedToSwitch, german);
    action = HaAction::Press;
  }
  if (!context.home_assistant->request_action(whole_c_str(intent.entity_id), action)) {
    return reply_with(kDidNotWork, german);
  }

  // The name from the allowed list is preferred, then the name in the intent; the bare id is
  // spoken only when both are empty.
  const std::string& name = !allowed->name.empty() ? allowed->name
                            : !intent.name.empty() ? intent.name
                                                   : intent.entity_id;
  for (const SwitchedRow& row : kSwitchedRows) {
    if (row.action != action) continue;
    return reply_with_emotion(
        format_within(kSwitchTextBytes, row.answer.text.in(german), name.c_str()),
        row.answer.emotion);
  }
  return reply_with(kDidNotWork, german);
}

IntentReply answer_calendar(const VoiceIntent& intent, const IntentContext& context) {
  const bool german = context.german;
  if (context.settings == nullptr || !context.settings->modules.calendar ||
      context.calendar == nullptr) {
    return reply_with(kCalendarOff, german);
  }
  const CalendarSource& calendar = *context.calendar;
  switch (calendar.status()) {
    case CalendarStatus::Loading:
      return reply_with(kCalendarLoading, german);
    case CalendarStatus::Off:
    case CalendarStatus::NotConfigured:
      return reply_with(kCalendarNotSetUp, german);
    case CalendarStatus::Error:
      return reply_with(kCalendarUnreachable, german);
    default:
      break;
  }
  // Both agenda texts are worked out from now_utc(), so without a valid clock there is no today to
  // start from.
  if (!calendar.clock_valid()) return reply_with(kCalendarClockUnknown, german);
  if (intent.intent == "calendar.next") {
    return reply_plain(agenda_next_days_text(calendar.events(), calendar.now_utc(),
                                             calendar.tz_rule(), calendar.days(), german));
  }
  const int32_t day_offset = intent.when == "tomorrow" ? 1 : 0;
  return reply_plain(agenda_today_text(calendar.events(), calendar.now_utc(), calendar.tz_rule(),
                                       day_offset, german));
}

IntentReply answer_character(const VoiceIntent& intent, const IntentContext& context) {
  const bool german = context.german;
  const NameList& characters = context.characters;
  if (characters.empty()) return reply_with(kOnlyCharacter, german);

  const NamedId* wanted = nullptr;
  if (!intent.character.empty()) {
    wanted = last_with_id(characters, intent.character);
  } else {
    // The next one after the current character; the first without one.
    size_t current = 0;
    while (current < characters.size() && characters[current].id != context.character) ++current;
    wanted = &characters[(current + 1) % characters.size()];
  }
  if (wanted == nullptr) return reply_with(kUnknownCharacter, german);
  if (wanted->id == context.character) return reply_with(kAlreadyThatCharacter, german);

  IntentReply reply = reply_with_emotion(
      format_within(kCharacterTextBytes, kNowCharacter.text.in(german), wanted->name.c_str()),
      kNowCharacter.emotion);
  // A change is asked for on this path alone; the answers above leave without setting an id.
  reply.character = wanted->id;
  return reply;
}

IntentReply answer_clock(const IntentContext& context) {
  const bool german = context.german;
  if (context.local_time == nullptr) return reply_with(kClockUnknown, german);
  return reply_with_emotion(format_within(kClockTextBytes, kClock.text.in(german),
                                          context.local_time->hour, context.local_time->minute),
                            kClock.emotion);
}

// Greetings, small talk, "none" and every word nobody else answers.
IntentReply answer_spoken(std::string_view word, const IntentContext& context) {
  const bool german = context.german;
  for (const SpokenRow& row : kSpokenRows) {
    if (word != row.intent) continue;
    // Each mood is one bit: a row for moods 1 and 3 holds 2 + 8 = 10, so mood 3 (bit value 8)
    // matches, while mood 2 (bit value 4) goes on to later rows. A row with 0 must therefore stand
    // after the mood rows of the same word, or it would hide them.
    if (row.moods != 0 && (row.moods & bit(context.mood)) == 0) continue;
    if (!row.names_itself) return reply_with(row.answer, german);
    return reply_with_emotion(format_within(kNameTextBytes, row.answer.text.in(german),
                                            context.display_name.c_str()),
                              row.answer.emotion);
  }
  return reply_with(kNotUnderstood, german);
}

}  // namespace

IntentReply dispatch_intent(const VoiceIntent& intent, const IntentContext& context) {
  const std::string_view word = intent.intent;
  if (music_takes_timer_word(intent, context)) {
    // The intent is const, so a copy carries the new word with its other members unchanged. The
    // music pointer is not null here, as music_takes_timer_word turns that case down.
    VoiceIntent as_music = intent;
    as_music.intent = word == "timer.pause" ? "music.pause" : "music.resume";
    return answer_music(as_music, context.german, context.music);
  }
  if (word.starts_with("timer.") || word == "pomodoro.start") {
    return answer_timer(intent, context);
  }
  if (word.starts_with("music.")) return answer_music(intent, context.german, context.music);
  if (word.starts_with("weather.")) return reply_plain(answer_weather(intent, context));
  if (word.starts_with("ha.")) return answer_switch(intent, context);
  if (word == "claude.status") return reply_plain(answer_claude(context));
  // Just these two calendar words are taken; another "calendar." word falls through to
  // answer_spoken, which answers kNotUnderstood unless a row names it.
  if (word == "calendar.today" || word == "calendar.next") return answer_calendar(intent, context);
  if (word.starts_with("volume.")) return answer_volume(intent, context);
  if (word == "character.switch") return answer_character(intent, context);
  if (word == "time.now") return answer_clock(context);
  return answer_spoken(word, context);
}

}  // namespace vormelind
