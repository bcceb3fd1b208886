/*
 * Asks for voice answers about music and checks the words, the emotion and, in places, what the
 * command did to the player. A test pushes a player with play(), then ask() builds an intent and
 * answer_music() replies from the state of the service. Commands take effect on that player at
 * once, so a reply depends on the asks before it, and a fresh play() is needed wherever a known
 * start matters. The capability bits and the volume decide which commands work and how the reply
 * is worded.
 */
#include <gtest/gtest.h>

#include "app/voice/voice_dispatcher.h"
#include "music/music_service.h"

namespace vormelind {
namespace {

// One bit per control; tests take bits away to make a player that can do less.
constexpr uint16_t kAllControls =
    kCanPlayPause | kCanNext | kCanPrevious | kCanVolumeSet | kCanVolumeStep;

// The real service with a pushed player stands in for a Home Assistant one:
// commands change the player at once and nothing goes on the network.
class MusicAnswerTest : public ::testing::Test {
 protected:
  // Pushes a newly filled player, so the pause or volume change of one table row does not leak
  // into the next. With a volume of -1 the replies name no number.
  void play(MusicState state, int8_t volume = 50, uint16_t capabilities = kAllControls,
            const char* title = "One", const char* artist = "Band") {
    PlayerState player;
    player.id = "ha:media_player.kitchen";
    player.state = state;
    player.title = title;
    player.artist = artist;
    player.volume = volume;
    player.capabilities = capabilities;
    music.push_player(player, nullptr, 1000);
  }
  // A percent of -1 means that the intent carries no number; music.volume_set is then not
  // understood.
  IntentReply ask(const char* word, int32_t percent = -1, bool german = false) {
    VoiceIntent intent;
    intent.intent = word;
    intent.percent = percent;
    return answer_music(intent, german, &music);
  }

  // googletest builds a new fixture for each test, so a test starts with a service that has no
  // player.
  MusicService music;
};

TEST_F(MusicAnswerTest, NothingPlayingOrNoMusic) {
  // No play() came before, so the service is empty. The question gets a neutral answer, but a
  // command with nothing to act on is answered puzzled.
  const IntentReply now = ask("music.now");
  EXPECT_EQ(now.text, "No music is playing.");
  EXPECT_EQ(now.emotion, Emotion::None);
  EXPECT_EQ(ask("music.next").emotion, Emotion::Puzzled);

  VoiceIntent intent;
  intent.intent = "music.now";
  // A missing service is told apart from one where nothing plays, even for the plain question: the
  // emotion is Puzzled here and None above.
  const IntentReply off = answer_music(intent, true, nullptr);
  EXPECT_EQ(off.text, "Ich hab keine Musik eingerichtet.");
  EXPECT_EQ(off.emotion, Emotion::Puzzled);
}

TEST_F(MusicAnswerTest, WhatPlays) {
  struct Case {
    MusicState state;
    const char* title;
    const char* artist;
    const char* english;
    const char* german;
    Emotion emotion;
  };
  // An artist without a title is not named, as the first row shows. Happy needs both a playing
  // state and a title.
  const Case cases[] = {
      {MusicState::Playing, "", "Band", "Something plays, but without a title.",
       "Da läuft was, aber ohne Titel.", Emotion::None},
      {MusicState::Paused, "", "", "The music is paused.", "Die Musik ist pausiert.",
       Emotion::None},
      {MusicState::Playing, "One", "", "Now playing: \"One\".", "Gerade läuft „One“.",
       Emotion::Happy},
      {MusicState::Paused, "One", "", "Paused: \"One\".", "Pausiert: „One“.", Emotion::None},
      {MusicState::Playing, "One", "Band", "Now playing: \"One\" by Band.",
       "Gerade läuft „One“ von Band.", Emotion::Happy},
      {MusicState::Paused, "One", "Band", "Paused: \"One\" by Band.",
       "Pausiert: „One“ von Band.", Emotion::None},
  };
  for (const Case& c : cases) {
    play(c.state, 50, kAllControls, c.title, c.artist);
    const IntentReply reply = ask("music.now");
    EXPECT_EQ(reply.text, c.english);
    EXPECT_EQ(reply.emotion, c.emotion) << c.english;
    // The question leaves the player as it is, so it can be asked again in German without another
    // play().
    EXPECT_EQ(ask("music.now", -1, true).text, c.german);
  }
}

TEST_F(MusicAnswerTest, LongTitleIsCutAtACharacterBoundary) {
  std::string title;
  // In UTF-8 this letter takes two bytes, so the title has 200 bytes.
  for (int i = 0; i < 100; ++i) title += "ü";
  play(MusicState::Playing, 50, kAllControls, title.c_str(), "");
  const std::string text = ask("music.now").text;
  // 14 bytes of "Now playing: \"" and 72 whole characters; the 73rd does not fit.
  EXPECT_EQ(text.size(), 158u);
  // 14 + 72 x 2 = 158 bytes, and one more character would make 160. The text must end in a whole
  // letter and not in its first byte; the closing quote and full stop fall away with the cut.
  EXPECT_EQ(text.substr(text.size() - 2), "ü");
}

TEST_F(MusicAnswerTest, Commands) {
  struct Case {
    MusicState state;
    int8_t volume;
    uint16_t capabilities;
    const char* word;
    int32_t percent;
    const char* english;
    Emotion emotion;
  };
  // Clears a single bit. A player without previous gets a sentence of its own, while the missing
  // next of step_only gets the general one.
  const uint16_t no_previous = kAllControls & ~kCanPrevious;
  const uint16_t step_only = kCanPlayPause | kCanVolumeStep;
  // Volume steps are 10 points: 50 goes to 60 or 40. A request for 150 is limited to 100, and a
  // command that finds the volume at its limit already says so. At volume -1 a step still works,
  // but the reply has no percentage. A word that is not known is answered like a missing number.
  const Case cases[] = {
      {MusicState::Paused, 50, kAllControls, "music.pause", -1, "The music is paused already.",
       Emotion::None},
      {MusicState::Paused, 50, kAllControls, "music.resume", -1, "Here we go!", Emotion::Happy},
      {MusicState::Playing, 50, kAllControls, "music.resume", -1, "The music is playing.",
       Emotion::Happy},
      {MusicState::Playing, 50, kAllControls, "music.pause", -1, "Music paused.", Emotion::None},
      {MusicState::Playing, 50, kAllControls, "music.next", -1, "Next song!", Emotion::Happy},
      {MusicState::Playing, 50, kAllControls, "music.previous", -1, "Back to the last one!",
       Emotion::Happy},
      {MusicState::Playing, 50, no_previous, "music.previous", -1, "This player can't go back.",
       Emotion::Puzzled},
      {MusicState::Playing, 50, step_only, "music.next", -1, "This player can't do that.",
       Emotion::Puzzled},
      {MusicState::Playing, 50, kAllControls, "music.volume_up", -1,
       "Music louder: 60 percent.", Emotion::None},
      {MusicState::Playing, 100, kAllControls, "music.volume_up", -1,
       "The music can't get any louder.", Emotion::None},
      {MusicState::Playing, 50, kAllControls, "music.volume_down", -1,
       "Music quieter: 40 percent.", Emotion::None},
      {MusicState::Playing, 0, kAllControls, "music.volume_down", -1,
       "The music can't get any quieter.", Emotion::None},
      {MusicState::Playing, 50, kAllControls, "music.volume_set", 150, "Music at 100 percent.",
       Emotion::None},
      {MusicState::Playing, 100, kAllControls, "music.volume_set", 100,
       "The music can't get any louder.", Emotion::None},
      {MusicState::Playing, -1, step_only, "music.volume_up", -1, "Music louder.", Emotion::None},
      {MusicState::Playing, -1, step_only, "music.volume_down", -1, "Music quieter.",
       Emotion::None},
      {MusicState::Playing, 50, kAllControls, "music.volume_set", -1,
       "Sorry, I didn't get that.", Emotion::Puzzled},
      {MusicState::Playing, 50, kAllControls, "music.shuffle", -1, "Sorry, I didn't get that.",
       Emotion::Puzzled},
  };
  for (const Case& c : cases) {
    play(c.state, c.volume, c.capabilities);
    const std::string label = std::string(c.word) + " at " + std::to_string(c.volume);
    const IntentReply reply = ask(c.word, c.percent);
    EXPECT_EQ(reply.text, c.english) << label;
    EXPECT_EQ(reply.emotion, c.emotion) << label;
    // Refused and misunderstood commands count as an interaction too.
    EXPECT_TRUE(reply.interaction) << label;
  }
  // Back to a playing player at 50. The two commands below run on it one after the other, and
  // now_playing must hold the result right after the reply: first volume 60, then Paused.
  play(MusicState::Playing, 50);
  EXPECT_EQ(ask("music.volume_up", -1, true).text, "Musik lauter: 60 Prozent.");
  EXPECT_EQ(music.now_playing.volume, 60);
  EXPECT_EQ(ask("music.pause", -1, true).text, "Musik pausiert.");
  EXPECT_EQ(music.now_playing.state, MusicState::Paused);
}

TEST_F(MusicAnswerTest, ControlSwitchedOff) {
  MusicSettings settings;
  settings.control = false;
  music.apply_settings(settings, 1000);
  // The player offers all controls, so the refusal comes from the switch and not from a missing
  // capability.
  play(MusicState::Playing);
  const IntentReply reply = ask("music.next");
  EXPECT_EQ(reply.text, "Controlling music is switched off in the settings.");
  EXPECT_EQ(reply.emotion, Emotion::Puzzled);
}

}  // namespace
}  // namespace vormelind
