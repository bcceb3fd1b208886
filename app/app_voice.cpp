// The App's side of a voice turn's outcome: the answer to an understood
// request, and what becomes of any reply.
#include <optional>

#include "app/app.h"
#include "app/voice_dispatcher.h"
#include "app/voice_entities.h"
#include "core/platform_services.h"

namespace vormelind {
namespace {

constexpr uint32_t kVoiceReplyMs = 6500;

struct EmotionReaction {
  SoundId sound;
  enum Gesture : uint8_t { kNone, kHop, kNod, kShake } gesture;
};

// By Emotion.
constexpr EmotionReaction kEmotionReactions[] = {
    {SoundId::None, EmotionReaction::kNone},     // none
    {SoundId::Happy, EmotionReaction::kHop},     // happy
    {SoundId::Purr, EmotionReaction::kHop},      // love
    {SoundId::Chirp, EmotionReaction::kNod},     // proud
    {SoundId::Huff, EmotionReaction::kShake},    // sulky
    {SoundId::Yawn, EmotionReaction::kNone},     // sleepy
    {SoundId::Bleep, EmotionReaction::kShake},   // puzzled
};

}  // namespace

// Answers and failures both end in apply_intent_reply, so an error sentence is shown the same way
// as a real answer. Other events need nothing here.
void App::on_voice_event(VoiceEvent event, uint32_t now_ms) {
  if (event == VoiceEvent::Answer) {
    const VoiceIntent& intent = voice_.answer();
    sim::log_printf("voice: answer %s (%u ms asr)\n", intent.intent.c_str(),
                    static_cast<unsigned>(intent.asr_ms));
    answer_voice_intent(intent);
  } else if (event == VoiceEvent::Failed) {
    sim::log_printf("voice: failed (%s)\n", voice_error_name(voice_.error()));
    apply_intent_reply(voice_error_sentence(voice_.error(), settings_.language != "en"), now_ms);
  }
}

void App::answer_voice_intent(const VoiceIntent& intent) {
  const uint32_t now_ms = sim::millis();
  // Declared outside the context because the context keeps only a pointer to it; it has to outlive
  // the dispatch_intent call below.
  std::optional<LocalTime> local_time;
  if (clock_.valid()) local_time = clock_.now();

  // Most services are lent as pointers to the App's own members, so the context is meant for this
  // one call. Null stands for "not available": music when its module is off, local_time when the
  // clock isn't valid.
  IntentContext context;
  context.now_ms = now_ms;
  context.german = settings_.language != "en";
  context.timer = &timer_;
  context.home_assistant = &ha_;
  context.music = settings_.modules.music ? &music_ : nullptr;
  context.assistant = &claude_;
  context.weather = &weather_;
  context.calendar = &calendar_;
  context.local_time = local_time ? &*local_time : nullptr;
  context.settings = &settings_;
  context.entities = collect_voice_entities(settings_, ha_);
  context.characters = voice_characters(context.german);
  context.character = settings_.character;
  context.display_name = display_name();
  context.mood = mood_;
  apply_intent_reply(dispatch_intent(intent, context), now_ms);
}

// Applies a reply in a fixed order: the character, then whole settings, then the interaction, the
// emotion and the text. Each part is optional, and an empty string or a false flag skips it.
void App::apply_intent_reply(const IntentReply& reply, uint32_t now_ms) {
  if (!reply.character.empty() && reply.character != settings_.character) {
    // Works on a full copy so that only the character changes. Asking for the current character
    // skips the step and applies nothing.
    Settings next = settings_;
    next.character = reply.character;
    apply_settings(next, false);
  }
  if (reply.apply_settings) {
    apply_settings(reply.settings, false);
    // Tested after apply_settings has run, so a reply that changes the sound switch is judged by
    // settings_ as it then stands.
    if (settings_.sound) play_sound(SoundId::Saved);
  }
  if (reply.interaction) note_interaction(now_ms);
  react_to_emotion(reply.emotion, now_ms);
  if (!reply.text.empty()) {
    say(reply.text.c_str(), kVoiceReplyMs);
    skip_mood_phrase_ = true;  // the cheer it causes adds no phrase over the answer
  }
}

// The mood engine adds a short forced mood for sulky, sleepy and puzzled.
void App::react_to_emotion(Emotion emotion, uint32_t now_ms) {
  // The emotion's number is the row in the table, so the rows must stay in the order of the enum.
  // Number 4, for example, gives the Huff sound and a shake. The table has seven rows, and a
  // number of 7 or more does nothing.
  const size_t index = static_cast<size_t>(emotion);
  if (index >= std::size(kEmotionReactions)) return;
  const EmotionReaction& reaction = kEmotionReactions[index];
  // Sound and gesture are independent: the sleepy row yawns without moving.
  if (reaction.sound != SoundId::None) play_sound(reaction.sound);
  CharacterAnimator& animator = view_.animator();
  switch (reaction.gesture) {
    case EmotionReaction::kHop: animator.hop(now_ms); break;
    case EmotionReaction::kNod: animator.nod(now_ms); break;
    case EmotionReaction::kShake: animator.shake(now_ms); break;
    case EmotionReaction::kNone: break;
  }
}

}  // namespace vormelind
