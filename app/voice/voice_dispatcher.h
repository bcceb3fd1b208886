#pragma once

#include "assistant/intent_records.h"
#include "assistant/voice_documents.h"

// Turns one understood voice request into the character's answer, doing the
// requested work on the services in the context: the timer, the music
// player, Home Assistant switches. Settings and character changes only
// travel in the reply, which the App applies. Main thread only; no state.
namespace vormelind {

class MusicService;

IntentReply dispatch_intent(const VoiceIntent& intent, const IntentContext& context);

// "music." words: sends the command to the chosen player and says how it
// went; null `music` is the switched-off module.
IntentReply answer_music(const VoiceIntent& intent, bool german, MusicService* music);

}  // namespace vormelind
