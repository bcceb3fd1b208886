// The answers that only report: the weather and the coding assistant.
#include <cstdlib>
#include <string_view>

#include "assistant/claude_sessions.h"
#include "assistant/voice_answer_texts.h"
#include "assistant/voice_answers.h"
#include "core/weather_source.h"

namespace vormelind {
namespace {

// Turns a voice intent and its context into one finished sentence in the language the context asks
// for. Both answers first rule out a module that is off or a source that is absent, then missing
// data, and only then format a text. A forecast takes two steps: the spoken time becomes a
// distance in hours, then the closest stored step is looked up. For the coding assistant, sessions
// that wait come before any other activity.
constexpr size_t kAnswerBytes = 127;
constexpr int kDefaultForecastHours = 3;
constexpr int kEveningHour = 20;
constexpr int kLateEveningForecastHours = 3;
constexpr int kTonightWithoutClockHours = 6;
// Tomorrow means 9:00 of the next day, 33 hours after today's midnight.
constexpr int kTomorrowMorningHour = 33;
constexpr int kTomorrowWithoutClockHours = 12;
// Up to this hour, tomorrow morning is more than 12 hours away.
constexpr int kTooFarUpToHour = 20;

// Half away from zero: 2.5 gives 3, -2.5 gives -3, -0.4 gives 0.
int whole_degrees(float celsius) {
  return static_cast<int>(celsius >= 0.0f ? celsius + 0.5f : celsius - 0.5f);
}

struct ForecastTarget {
  int hours = kDefaultForecastHours;
  bool too_far = false;
};

// A day word overrides intent.hours; hours below 1, such as the -1 of an unsent field, leave the
// default of 3. A null clock is allowed and gives fixed distances.
ForecastTarget forecast_target(const VoiceIntent& intent, const LocalTime* clock) {
  ForecastTarget target;
  if (intent.hours >= 1) target.hours = intent.hours;
  if (intent.when == "tonight") {
    if (clock == nullptr) {
      target.hours = kTonightWithoutClockHours;
    } else {
      // At 17:00 this gives 3 hours. From 20:00 on the difference would be zero or negative, so a
      // fixed distance replaces it.
      target.hours =
          clock->hour < kEveningHour ? kEveningHour - clock->hour : kLateEveningForecastHours;
    }
  } else if (intent.when == "tomorrow") {
    if (clock == nullptr) {
      target.hours = kTomorrowWithoutClockHours;
    } else {
      // At 21:00 this gives 12 hours and is within reach; at 20:00 it gives 13 and is marked too
      // far.
      target.hours = kTomorrowMorningHour - clock->hour;
      target.too_far = clock->hour <= kTooFarUpToHour;
    }
  }
  return target;
}

// The step nearest the target; the earlier one wins a tie.
const WeatherStep& nearest_step(const WeatherNow& weather, int target_hours) {
  // With no steps this still ends at steps[0], so the caller must check step_count first.
  int best = 0;
  int best_distance = 0;
  for (int i = 0; i < weather.step_count && i < kWeatherStepCount; ++i) {
    const int distance = std::abs(weather.steps[i].hours_ahead - target_hours);
    // The first step seeds the distance. With steps at 3 and 9 hours and a target of 6, the strict
    // comparison stays with 3.
    if (i == 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return weather.steps[best];
}

}  // namespace

const char* condition_word(WeatherCondition condition, bool german) {
  // The cast makes a negative value huge, so one bounds check catches both ends and falls back to
  // the first word.
  const size_t index = static_cast<size_t>(condition);
  return kConditionWords[index < kConditionWords.size() ? index : 0].in(german);
}

const char* claude_activity_phrase(SessionActivity activity, bool german) {
  const size_t index = static_cast<size_t>(activity);
  return kActivityPhrases[index < kActivityPhrases.size() ? index : 0].in(german);
}

std::string answer_weather(const VoiceIntent& intent, const IntentContext& context) {
  const bool german = context.german;
  if (context.settings == nullptr || !context.settings->modules.weather ||
      context.weather == nullptr) {
    return kWeatherOff.in(german);
  }
  const WeatherNow& weather = context.weather->current();
  if (!weather.valid) return kNoWeatherData.in(german);
  if (intent.intent == "weather.now") {
    return format_within(kAnswerBytes, kWeatherNow.in(german), whole_degrees(weather.temperature_c),
                         condition_word(weather.condition, german));
  }

  const ForecastTarget target = forecast_target(intent, context.local_time);
  if (weather.step_count == 0) return kNoForecast.in(german);
  const WeatherStep& step = nearest_step(weather, target.hours);
  const Sentence& sentence = target.too_far ? kForecastTooFar : kForecast;
  // The sentence receives the step's own distance, not the requested one: a target of 13 with the
  // nearest step at 12 says 12.
  return format_within(kAnswerBytes, sentence.in(german), static_cast<int>(step.hours_ahead),
                       whole_degrees(step.temperature_c), condition_word(step.condition, german));
}

std::string answer_claude(const IntentContext& context) {
  const bool german = context.german;
  if (context.settings == nullptr || !context.settings->modules.claude ||
      context.assistant == nullptr) {
    return kClaudeOff.in(german);
  }
  const ClaudeSessions& sessions = *context.assistant;
  const ClaudeSummary summary = sessions.summary(context.now_ms);
  if (summary.count == 0) return kClaudeIdle.in(german);
  if (summary.waiting_count == 1) return kClaudeWaiting.in(german);
  if (summary.waiting_count >= 2) {
    return format_within(kAnswerBytes, kSessionsWaiting.in(german), summary.waiting_count);
  }

  const char* phrase = claude_activity_phrase(summary.activity, german);
  // The sign is tested before the cast to size_t. Without a usable index or a project name, the
  // sentence leaves out the brackets.
  const bool known = summary.active >= 0 &&
                     static_cast<size_t>(summary.active) < sessions.sessions.size();
  if (known && !sessions.sessions[summary.active].project.empty()) {
    return format_within(kAnswerBytes, "Claude %s (%s).", phrase,
                         sessions.sessions[summary.active].project.c_str());
  }
  return format_within(kAnswerBytes, "Claude %s.", phrase);
}

}  // namespace vormelind
