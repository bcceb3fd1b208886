#pragma once

#include <string>

#include "assistant/intent_records.h"
#include "assistant/voice_documents.h"
#include "core/claude_words.h"
#include "core/weather_words.h"

// The spoken answers that need no module library: the timer and the
// character's own volume act and say what they did; the weather and the
// coding-assistant status only report. Main thread only; no state kept.
namespace vormelind {

// "timer." words and "pomodoro.start"; acts on the context's timer.
IntentReply answer_timer(const VoiceIntent& intent, const IntentContext& context);
// "volume." words; the reply carries the changed settings when they differ.
IntentReply answer_volume(const VoiceIntent& intent, const IntentContext& context);

// "weather.now", or a forecast step for every other word.
std::string answer_weather(const VoiceIntent& intent, const IntentContext& context);
std::string answer_claude(const IntentContext& context);

const char* condition_word(WeatherCondition condition, bool german);
const char* claude_activity_phrase(SessionActivity activity, bool german);

}  // namespace vormelind
