// The music answers: what plays, and player commands with their outcome.
#include <algorithm>
#include <string_view>

#include "app/voice/voice_dispatch_texts.h"
#include "app/voice/voice_dispatcher.h"
#include "music/music_service.h"

namespace vormelind {
namespace {

// Limits a finished answer, so a long title or artist cannot make it grow without bound. The limit
// counts bytes, and an umlaut takes two in UTF-8.
constexpr size_t kMusicTextBytes = 159;

struct MusicWord {
  std::string_view intent;
  MusicCommand command;
};

constexpr MusicWord kMusicWords[] = {
    {"music.pause", MusicCommand::Pause},
    {"music.resume", MusicCommand::Play},
    {"music.next", MusicCommand::Next},
    {"music.previous", MusicCommand::Previous},
    {"music.volume_up", MusicCommand::VolumeUp},
    {"music.volume_down", MusicCommand::VolumeDown},
    {"music.volume_set", MusicCommand::VolumeSet},
};

// Null for an intent that is no player command; answer_music then says it did not understand.
const MusicWord* find_music_word(std::string_view intent) {
  for (const MusicWord& word : kMusicWords) {
    if (word.intent == intent) return &word;
  }
  return nullptr;
}

// A missing title decides first: without one the artist is not mentioned even if it is known.
IntentReply now_playing_reply(const PlayerState& player, bool german) {
  const bool playing = player.state == MusicState::Playing;
  NowPlayingCase which = playing ? NowPlayingCase::TitleArtistPlaying : NowPlayingCase::TitleArtist;
  if (player.title.empty()) {
    which = playing ? NowPlayingCase::UntitledPlaying : NowPlayingCase::Untitled;
  } else if (player.artist.empty()) {
    which = playing ? NowPlayingCase::TitlePlaying : NowPlayingCase::Title;
  }
  const Answer& answer = kNowPlayingAnswers[static_cast<size_t>(which)];
  // Title and artist are passed in every case; a text with fewer placeholders ignores the rest.
  return reply_with_emotion(format_within(kMusicTextBytes, answer.text.in(german),
                                          player.title.c_str(), player.artist.c_str()),
                            answer.emotion);
}

// Takes the first row that fits, so narrow rows must stand before general ones. A command mask of
// 0 fits every command.
const Answer& result_answer(MusicResult result, MusicCommand command, bool volume_known) {
  for (const MusicResultRow& row : kMusicResultRows) {
    if ((row.results & bit(result)) == 0) continue;
    if (row.commands != 0 && (row.commands & bit(command)) == 0) continue;
    // With a known volume "Music louder." is passed over and the row with the percentage is
    // reached; with an unknown one it is the reverse.
    if (row.volume == VolumeShown::Unknown && volume_known) continue;
    if (row.volume == VolumeShown::Known && !volume_known) continue;
    return row.answer;
  }
  return kDidNotWork;
}

}  // namespace

// Checks from the outside in: no service, nothing playing, a question, an unknown command. Only
// after these is a command sent to the player.
IntentReply answer_music(const VoiceIntent& intent, bool german, MusicService* music) {
  if (music == nullptr) return reply_with(kNoMusicSetUp, german);
  const bool asks_what_plays = intent.intent == "music.now";
  if (!music->has_now_playing) {
    // Silence is a plain answer to the question what plays, but puzzling when a command was meant
    // for a player.
    return reply_with_emotion(kNoMusicPlaying.in(german),
                              asks_what_plays ? Emotion::None : Emotion::Puzzled);
  }
  if (asks_what_plays) return now_playing_reply(music->now_playing, german);

  const MusicWord* word = find_music_word(intent.intent);
  // Setting the volume needs a number; a negative percent counts as none given.
  if (word == nullptr || (word->command == MusicCommand::VolumeSet && intent.percent < 0)) {
    return reply_with(kNotUnderstood, german);
  }
  // A request for 140 percent is sent as 100. The other commands carry no value and pass -1.
  const int32_t value =
      word->command == MusicCommand::VolumeSet ? std::min(intent.percent, 100) : -1;
  const MusicResult result = music->control_current(word->command, value);
  // As the service holds it right after the command.
  const int volume = music->has_now_playing ? music->now_playing.volume : -1;
  // The volume was read after the command, so the reply names the new level. Without one it is -1,
  // and the rows whose text shows a number are skipped.
  const Answer& answer = result_answer(result, word->command, volume >= 0);
  return reply_with_emotion(format_within(kMusicTextBytes, answer.text.in(german), volume),
                            answer.emotion);
}

}  // namespace vormelind
