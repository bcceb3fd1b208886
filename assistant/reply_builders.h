#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assistant/intent_records.h"

// Small shared pieces of the spoken answers. Every answer has one German and
// one English text and never picks among variants.
namespace vormelind {

// One sentence of an answer table, in both languages.
struct Sentence {
  const char* de;
  const char* en;
  const char* in(bool german) const { return german ? de : en; }
};

// A sentence with the emotion it is said with.
struct Answer {
  Sentence text;
  Emotion emotion;
};

// A reply that says `text`, counts as an interaction and changes nothing else.
IntentReply reply_with_emotion(std::string_view text, Emotion emotion);
IntentReply reply_puzzled(std::string_view text);
IntentReply reply_plain(std::string_view text);
IntentReply reply_with(const Answer& answer, bool german);

// printf into at most `max_bytes` bytes, cut at a character boundary.
std::string format_within(size_t max_bytes, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "1 minute 30 seconds", "2 Stunden 2 Minuten": seconds only below ten
// minutes, nothing larger than hours.
std::string duration_words(uint32_t seconds, bool german);

// "Tavik-01" for ("tavik", "01"); an invalid id gives "Quillop-" and the suffix.
std::string character_display_name(std::string_view id, std::string_view suffix);

}  // namespace vormelind
