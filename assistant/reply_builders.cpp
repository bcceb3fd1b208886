#include "assistant/reply_builders.h"

#include <cstdio>

#include "core/character_ids.h"

namespace vormelind {
namespace {

struct UnitWords {
  const char* singular;
  const char* plural;
};

constexpr UnitWords kHours[2] = {{"hour", "hours"}, {"Stunde", "Stunden"}};
constexpr UnitWords kMinutes[2] = {{"minute", "minutes"}, {"Minute", "Minuten"}};
constexpr UnitWords kSeconds[2] = {{"second", "seconds"}, {"Sekunde", "Sekunden"}};

constexpr uint32_t kSecondsSpokenBelowS = 600;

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

std::string duration_words(uint32_t seconds, bool german) {
  const int language = german ? 1 : 0;
  std::string text;
  if (seconds >= 3600) append_unit(text, seconds / 3600, kHours[language]);
  if (seconds % 3600 >= 60) append_unit(text, seconds % 3600 / 60, kMinutes[language]);
  if (seconds < kSecondsSpokenBelowS && seconds % 60 != 0) {
    append_unit(text, seconds % 60, kSeconds[language]);
  }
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
