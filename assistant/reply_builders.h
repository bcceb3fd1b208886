#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assistant/intent_records.h"

// Small shared pieces of the spoken answers. Every answer has one German and
// one English text and never picks among variants.
namespace vormelind {

// A reply that says `text`, counts as an interaction and changes nothing else.
IntentReply reply_with_emotion(std::string_view text, Emotion emotion);
IntentReply reply_puzzled(std::string_view text);
IntentReply reply_plain(std::string_view text);

// "1 minute 30 seconds", "2 Stunden 2 Minuten": seconds only below ten
// minutes, nothing larger than hours.
std::string duration_words(uint32_t seconds, bool german);

// "Tavik-01" for ("tavik", "01"); an invalid id gives "Quillop-" and the suffix.
std::string character_display_name(std::string_view id, std::string_view suffix);

}  // namespace vormelind
