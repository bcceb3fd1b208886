/*
 * Builds the spoken replies and the text pieces they are made of. The reply functions all end in
 * reply_with_emotion, which alone fills the record, so a change there reaches each of them. The
 * other helpers return plain strings: size-limited printf text, a duration in words and a
 * character's display name.
 */
#include "assistant/reply_builders.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/character_ids.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

struct UnitWords {
  const char* singular;
  const char* plural;
};

// In these tables index 0 is English and 1 German, matching the index duration_words works out.
constexpr UnitWords kHours[2] = {{"hour", "hours"}, {"Stunde", "Stunden"}};
constexpr UnitWords kMinutes[2] = {{"minute", "minutes"}, {"Minute", "Minuten"}};
constexpr UnitWords kSeconds[2] = {{"second", "seconds"}, {"Sekunde", "Sekunden"}};

constexpr uint32_t kSecondsSpokenBelowS = 600;

// Only a count of 1 takes the singular, so 0 reads as a plural.
void append_unit(std::string& text, uint32_t count, const UnitWords& words) {
  char part[64];
  std::snprintf(part, sizeof part, "%u %s", count, count == 1 ? words.singular : words.plural);
  if (!text.empty()) text += ' ';
  text += part;
}

}  // namespace

IntentReply reply_with_emotion(std::string_view text, Emotion emotion) {
  IntentReply reply;
  reply.text = std::string(text);
  reply.emotion = emotion;
  reply.interaction = true;
  return reply;
}

IntentReply reply_puzzled(std::string_view text) {
  return reply_with_emotion(text, Emotion::Puzzled);
}

IntentReply reply_plain(std::string_view text) { return reply_with_emotion(text, Emotion::None); }

IntentReply reply_with(const Answer& answer, bool german) {
  return reply_with_emotion(answer.text.in(german), answer.emotion);
}

std::string format_within(size_t max_bytes, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the second vsnprintf needs its own copy, taken beforehand.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // A format error and an empty result both give an empty string.
  if (length > 0) {
    // The whole text first: a byte cut by vsnprintf could split a character.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text = cut_utf8(std::string_view(buffer.data(), static_cast<size_t>(length)), max_bytes);
  }
  va_end(again);
  return text;
}

// Each unit counts what the larger one leaves over: 3725 s gives 1 hour 2 minutes, its 5 s dropped
// because the total is not below 600, while 599 s gives 9 minutes 59 seconds.
std::string duration_words(uint32_t seconds, bool german) {
  const int language = german ? 1 : 0;
  std::string text;
  if (seconds >= 3600) append_unit(text, seconds / 3600, kHours[language]);
  if (seconds % 3600 >= 60) append_unit(text, seconds % 3600 / 60, kMinutes[language]);
  if (seconds < kSecondsSpokenBelowS && seconds % 60 != 0) {
    append_unit(text, seconds % 60, kSeconds[language]);
  }
  // Only 0 s arrives here without any text.
  if (text.empty()) append_unit(text, 0, kSeconds[language]);
  return text;
}

std::string character_display_name(std::string_view id, std::string_view suffix) {
  std::string name = is_valid_character_id(id) ? std::string(id) : std::string("quillop");
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  name += '-';
  name += suffix;
  return name;
}

}  // namespace vormelind
