// The App's side of a voice turn's outcome: the answer to an understood
// request, and what becomes of any reply.
#include <optional>

#include "app/app_steps.h"
#include "app/voice/voice_dispatcher.h"
#include "app/voice/voice_entities.h"
#include "core/platform_services.h"

namespace vormelind {
namespace {

constexpr uint32_t kVoiceReplyMs = 6500;

// A sound and a gesture for one emotion; either may be none.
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

// Sends an understood request to the dispatcher and turns a failure straight into a spoken
// sentence. Both ways end in apply_intent_reply; other events are ignored.
void App::Steps::on_voice_event(App& app, VoiceEvent event, uint32_t now_ms) {
  if (event == VoiceEvent::Answer) {
    const VoiceIntent& intent = app.voice_.answer();
    sim::log_printf("voice: answer %s (%u ms asr)\n", intent.intent.c_str(),
                    static_cast<unsigned>(intent.asr_ms));
    answer_voice_intent(app, intent);
  } else if (event == VoiceEvent::Failed) {
    sim::log_printf("voice: failed (%s)\n", voice_error_name(app.voice_.error()));
    apply_intent_reply(
        app, voice_error_sentence(app.voice_.error(), app.settings_.language != "en"), now_ms);
  }
}

// Gathers what an answer may depend on into one context, lets dispatch_intent choose the reply and
// then applies it. The context mostly points at the App's own services, so it is meant for this
// one call only.
void App::Steps::answer_voice_intent(App& app, const VoiceIntent& intent) {
  const uint32_t now_ms = sim::millis();
  // Lives until the method returns, because the context holds a pointer to it. It stays empty
  // while the clock is not valid, and the pointer is then null.
  std::optional<LocalTime> local_time;
  if (app.clock_.valid()) local_time = app.clock_.now();

  IntentContext context;
  context.now_ms = now_ms;
  context.german = app.settings_.language != "en";
  context.timer = &app.timer_;
  context.home_assistant = &app.ha_;
  // Null when the music module is off, which answer_music takes as no music set up.
  context.music = app.settings_.modules.music ? &app.music_ : nullptr;
  context.assistant = &app.claude_;
  context.weather = &app.weather_;
  context.calendar = &app.calendar_;
  context.local_time = local_time ? &*local_time : nullptr;
  context.settings = &app.settings_;
  context.entities = collect_voice_entities(app.settings_, app.ha_);
  context.characters = voice_characters(context.german);
  context.character = app.settings_.character;
  context.display_name = app.display_name();
  context.mood = app.mood_;
  apply_intent_reply(app, dispatch_intent(intent, context), now_ms);
}

// Carries out a reply in a fixed order: character, settings, interaction, emotion and the text
// last, so the words appear after the changes they speak of.
void App::Steps::apply_intent_reply(App& app, const IntentReply& reply, uint32_t now_ms) {
  // Naming the current character changes nothing. Otherwise a copy of the settings with just the
  // character replaced is applied, since apply_settings takes the whole record.
  if (!reply.character.empty() && reply.character != app.settings_.character) {
    Settings next = app.settings_;
    next.character = reply.character;
    app.apply_settings(next, false);
  }
  if (reply.apply_settings) {
    app.apply_settings(reply.settings, false);
    // Read after the new settings were applied, so a reply that changes the sound setting is
    // judged by its new value.
    if (app.settings_.sound) play_sound(app, SoundId::Saved);
  }
  if (reply.interaction) note_interaction(app, now_ms);
  react_to_emotion(app, reply.emotion, now_ms);
  // A reply without text leaves a bubble already on screen as it is; its sound and gesture have
  // still run.
  if (!reply.text.empty()) {
    app.say(reply.text.c_str(), kVoiceReplyMs);
    app.skip_mood_phrase_ = true;  // the cheer it causes adds no phrase over the answer
  }
}

// The mood engine adds a short forced mood for sulky, sleepy and puzzled.
void App::Steps::react_to_emotion(App& app, Emotion emotion, uint32_t now_ms) {
  const size_t index = static_cast<size_t>(emotion);
  // The emotion's value is the row number, so the table must keep the order of Emotion. A value
  // past its end causes no sound and no gesture.
  if (index >= std::size(kEmotionReactions)) return;
  const EmotionReaction& reaction = kEmotionReactions[index];
  // Proud, for example, chirps and nods, while sleepy only yawns.
  if (reaction.sound != SoundId::None) play_sound(app, reaction.sound);
  CharacterAnimator& animator = app.view_.animator();
  switch (reaction.gesture) {
    case EmotionReaction::kHop: animator.hop(now_ms); break;
    case EmotionReaction::kNod: animator.nod(now_ms); break;
    case EmotionReaction::kShake: animator.shake(now_ms); break;
    case EmotionReaction::kNone: break;
  }
}

}  // namespace vormelind
