/*
 * Runs voice turns and connection checks without a microphone or a network. A turn goes from Idle
 * to Listening with start_turn, takes audio blocks through feed, moves to Thinking on
 * finish_listening or on a time limit in poll, and returns to Idle when poll fetches a result or
 * gives up. The scripted transport records the requests and supplies the results, while the test
 * supplies levels and times. Turns and checks share that one transport, so each can get in the way
 * of the other.
 */
#include "assistant/voice_client.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/frame_ring.h"

namespace vormelind {
namespace {

// A transport that does what the test scripts and records what it was asked.
class ScriptedTransport : public VoiceTransport {
 public:
  bool available() override { return reachable; }
  bool start(std::string_view url, std::string_view language, std::string_view context) override {
    // The arguments are joined into one string, so a test can compare the whole request, and the
    // order of requests, in one go.
    calls.push_back("start " + std::string(url) + " " + std::string(language) + " " +
                    std::string(context));
    return accept_start;
  }
  bool feed(const int16_t*, uint32_t count) override {
    // Counts what was offered, even when the block is then refused. The client's own
    // samples_sent() counts what was accepted.
    fed_samples += count;
    return accept_audio;
  }
  void finish() override { calls.push_back("finish"); }
  void abort() override {
    calls.push_back("abort");
    // An aborted request delivers nothing more. Without this a result scripted for one turn could
    // be picked up by the next.
    results.clear();
  }
  bool start_check(std::string_view url) override {
    calls.push_back("check " + std::string(url));
    return accept_check;
  }
  bool poll(VoiceHttpResult& out) override {
    // One result per call; false means that the request is still under way.
    if (results.empty()) return false;
    out = results.front();
    results.pop_front();
    return true;
  }

  bool reachable = true;
  bool accept_start = true;
  bool accept_audio = true;
  bool accept_check = true;
  std::deque<VoiceHttpResult> results;
  std::vector<std::string> calls;
  uint32_t fed_samples = 0;
};

// Stands for a background level that has not been measured. The first block then sets the floor,
// as it does for a start at -100.
constexpr float kUnmeasured = -120.0f;

class VoiceClientTest : public ::testing::Test {
 protected:
  VoiceClientTest() { client.set_transport(&transport); }

  void start(float floor_db = kUnmeasured, uint32_t now = 0) {
    client.start_turn("http://helper:8080", "de", "ctx", floor_db, now);
  }
  // One microphone frame at the given level.
  void block(float level_db, uint32_t now, bool speaker = false) {
    // The level is passed beside the samples, so a test sets the loudness without having to make
    // up audio.
    sim::MicFrame frame;
    frame.speaker_active = speaker;
    client.feed(frame.samples, sim::kMicFrameSamples, level_db, frame.speaker_active, now);
  }
  // Blocks 16 ms apart, as they come from the microphone.
  uint32_t blocks(int count, float level_db, uint32_t now) {
    for (int i = 0; i < count; ++i, now += 16) block(level_db, now);
    // The time after the last block, not of it: the last one came 16 ms earlier.
    return now;
  }
  std::vector<VoiceEvent> drain() {
    std::vector<VoiceEvent> events;
    for (VoiceEvent e = client.pop_event(); e != VoiceEvent::None; e = client.pop_event()) {
      events.push_back(e);
    }
    return events;
  }
  // Starts a turn, speaks long enough to be heard and sends the audio.
  void speak_and_send() {
    start();
    // Ten blocks, two more than speech needs, at 0 to 144 ms. The audio is finished at 160, from
    // which the wait for the answer is counted.
    const uint32_t now = blocks(10, -20, 0);
    client.finish_listening(now);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(client.state(), VoiceState::Thinking);
    // Removes the events of starting and sending, so the caller sees just what its own steps add.
    drain();
  }

  // Declared before the client and therefore destroyed after it, so the client's pointer stays
  // valid for the whole life of the client.
  ScriptedTransport transport;
  VoiceClient client;
};

TEST_F(VoiceClientTest, EightConsecutiveLoudBlocksAreSpeech) {
  // The threshold is the floor plus 12 dB but not below -55. Here -70 + 12 = -58 is raised to -55.
  start(-70.0f);  // threshold -55
  uint32_t now = blocks(7, -40, 0);
  client.finish_listening(now);
  EXPECT_EQ(client.error(), VoiceError::NothingHeard) << "seven blocks are 112 ms";

  // The failed turn has returned to Idle, so a new one can start without a cancel.
  start(-70.0f, 1000);
  now = blocks(7, -40, 1000);
  now = blocks(1, -60, now);  // a quiet block starts the count again
  now = blocks(7, -40, now);
  client.finish_listening(now);
  EXPECT_EQ(client.error(), VoiceError::NothingHeard);

  start(-70.0f, 2000);
  now = blocks(8, -40, 2000);
  now = blocks(3, -90, now);  // once heard, the turn stays heard
  client.finish_listening(now);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
  // The three quiet blocks are sent as well: 8 + 3 = 11. Speech detection decides whether there is
  // a turn, not which blocks are sent.
  EXPECT_EQ(client.samples_sent(), 11 * sim::kMicFrameSamples);
}

TEST_F(VoiceClientTest, AnUnmeasuredFloorIsSetByTheFirstBlock) {
  start(-100.0f);
  // A floor taken from the first block is held at -50 at most. Taken as it is, -30 would put the
  // threshold at -18, and someone who speaks at once would not be heard.
  block(-30, 0);  // floor -50, threshold -38: already speech
  EXPECT_GT(client.meter(), 0.0f);
  blocks(7, -37.5f, 16);
  client.finish_listening(200);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
  // The client is Thinking and would ignore the next start without this.
  client.cancel();

  start(kUnmeasured, 1000);
  // -80 + 12 = -68, raised to the lowest threshold of -55, so the blocks at -56 just miss it.
  block(-80, 1000);  // floor -80, threshold -55
  blocks(8, -56, 1016);
  client.finish_listening(1200);
  EXPECT_EQ(client.error(), VoiceError::NothingHeard);
}

TEST_F(VoiceClientTest, TheEarsFloorSetsTheThreshold) {
  start(-62.0f);  // threshold -50
  blocks(8, -50.5f, 0);
  client.finish_listening(200);
  EXPECT_EQ(client.error(), VoiceError::NothingHeard);

  start(-62.0f, 1000);
  // -62 + 12 = -50. A block exactly at the threshold counts, while half a decibel less in the
  // first part did not.
  blocks(8, -50.0f, 1000);
  client.finish_listening(1200);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
}

TEST_F(VoiceClientTest, QuieterBlocksBeforeSpeechLowerTheFloor) {
  start(-50.0f);   // threshold -38
  // A quieter block moves the floor down and the threshold with it. At the starting threshold of
  // -38 the blocks at -48 would all be too quiet.
  block(-60, 0);  // floor -60, threshold -48
  blocks(8, -48, 16);
  client.finish_listening(200);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
}

TEST_F(VoiceClientTest, BlocksWhileTheSpeakerPlaysAreIgnored) {
  start(-70.0f);
  // Far louder than the threshold, but the device is playing sound itself. Such blocks are neither
  // sent, nor shown on the meter, nor counted as speech.
  for (uint32_t i = 0; i < 10; ++i) block(-20, i * 16, true);
  EXPECT_EQ(transport.fed_samples, 0u);
  EXPECT_EQ(client.meter(), 0.0f);
  client.finish_listening(200);
  EXPECT_EQ(client.error(), VoiceError::NothingHeard);
}

TEST_F(VoiceClientTest, ARefusedFeedStopsTheAudioButNotTheTurn) {
  start(-70.0f);
  transport.accept_audio = false;
  const uint32_t now = blocks(10, -20, 0);
  // The counter holds exactly one block, the refused one. Speech is still recognised afterwards,
  // which is why the turn can go on to Thinking.
  EXPECT_EQ(transport.fed_samples, sim::kMicFrameSamples) << "asked once, then left alone";
  EXPECT_EQ(client.samples_sent(), 0u);
  client.finish_listening(now);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
}

TEST_F(VoiceClientTest, ListeningLimits) {
  // Nothing heard: ends 4000 ms after the start.
  start(kUnmeasured, 100);
  // The start was at 100, so the limit falls at 4100 and not at 4000.
  client.poll(4099);
  EXPECT_EQ(client.state(), VoiceState::Listening);
  client.poll(4100);
  EXPECT_EQ(client.error(), VoiceError::NothingHeard);
  EXPECT_EQ(transport.calls.back(), "abort");

  // Heard: ends 900 ms after the last speech block.
  start(-70.0f, 10000);
  // Takes off the step that blocks() added: the eighth block came at 10000 + 7 * 16 = 10112.
  const uint32_t last = blocks(8, -20, 10000) - 16;
  client.poll(last + 899);
  EXPECT_EQ(client.state(), VoiceState::Listening);
  client.poll(last + 900);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
  EXPECT_EQ(transport.calls.back(), "finish");
  drain();

  // Speaking on and on: ends 8000 ms after the start, and the audio is sent.
  VoiceClient other;
  // The first client is still Thinking and would ignore a new start, so the last limit gets a
  // client of its own.
  other.set_transport(&transport);
  transport.results.clear();
  other.start_turn("http://h", "en", "", -70.0f, 20000);
  const sim::MicFrame frame;
  // Each poll comes right after a loud block, so the pause of 900 ms never builds up. The last
  // block is at 27984 and the turn still listens.
  for (uint32_t now = 20000; now < 28000; now += 16) {
    other.feed(frame.samples, sim::kMicFrameSamples, -20, false, now);
    other.poll(now);
  }
  EXPECT_EQ(other.state(), VoiceState::Listening);
  other.poll(28000);
  EXPECT_EQ(other.state(), VoiceState::Thinking);
}

TEST_F(VoiceClientTest, TheGestureFinishesListeningAndIsIgnoredWhileThinking) {
  start(-70.0f);
  blocks(8, -20, 0);
  start(-70.0f, 300);  // the gesture again
  EXPECT_EQ(client.state(), VoiceState::Thinking);
  // While Thinking the gesture must not reach the transport at all, neither as a new request nor
  // as an abort.
  const size_t calls = transport.calls.size();
  start(-70.0f, 400);
  EXPECT_EQ(transport.calls.size(), calls);
  EXPECT_EQ(drain(), (std::vector<VoiceEvent>{VoiceEvent::Listening, VoiceEvent::Sent}));

  VoiceClient quiet;
  quiet.set_transport(&transport);
  quiet.start_turn("http://h", "en", "", -70.0f, 0);
  // The same gesture with no speech heard ends the turn as a failure instead of sending silence.
  quiet.start_turn("http://h", "en", "", -70.0f, 100);
  EXPECT_EQ(quiet.error(), VoiceError::NothingHeard);
}

TEST_F(VoiceClientTest, StartFailures) {
  struct Case {
    const char* name;
    bool transport;
    const char* url;
    bool reachable;
    bool accept;
    VoiceError error;
  };
  // A turn that cannot start stays in Idle and reports one Failed event. The error tells the cases
  // apart: nothing set up, no network, or a transport that refuses the request.
  const Case cases[] = {
      {"no transport", false, "http://h", true, true, VoiceError::NotConfigured},
      {"empty url", true, "", true, true, VoiceError::NotConfigured},
      {"offline", true, "http://h", false, true, VoiceError::NoNetwork},
      {"refused", true, "http://h", true, false, VoiceError::Busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTransport fake;
    fake.reachable = c.reachable;
    fake.accept_start = c.accept;
    VoiceClient voice;
    voice.set_transport(c.transport ? &fake : nullptr);
    voice.start_turn(c.url, "de", "ctx", kUnmeasured, 0);
    EXPECT_EQ(voice.state(), VoiceState::Idle);
    EXPECT_EQ(voice.error(), c.error);
    EXPECT_EQ(voice.pop_event(), VoiceEvent::Failed);
    EXPECT_EQ(voice.pop_event(), VoiceEvent::None);
  }
}

TEST_F(VoiceClientTest, ATurnStartsWithWhatTheAppPasses) {
  start();
  // The address, the language and the context reach the transport unchanged and in this order.
  EXPECT_EQ(transport.calls, std::vector<std::string>{"start http://helper:8080 de ctx"});
  EXPECT_EQ(client.state(), VoiceState::Listening);
  EXPECT_EQ(client.error(), VoiceError::None);
}

TEST_F(VoiceClientTest, TurnResults) {
  struct Case {
    VoiceHttpResult result;
    VoiceError error;
  };
  // Status 0 means that no HTTP answer came, and the error name decides: "timeout" keeps its
  // meaning and "connect" becomes Unreachable. A status of 200 is not enough for success; the body
  // must be valid JSON with an intent.
  const Case cases[] = {
      {{0, "", "timeout"}, VoiceError::Timeout},
      {{0, "", "connect"}, VoiceError::Unreachable},
      {{503, "", ""}, VoiceError::Busy},
      {{408, "", ""}, VoiceError::Timeout},
      {{500, "", ""}, VoiceError::ServerError},
      {{200, "not json", ""}, VoiceError::ServerError},
      {{200, R"({"text":"no intent"})", ""}, VoiceError::ServerError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.status);
    // Each row runs a full turn on the same client, which works because a failed turn ends in
    // Idle.
    speak_and_send();
    transport.results.push_back(c.result);
    client.poll(1000);
    EXPECT_EQ(client.state(), VoiceState::Idle);
    EXPECT_EQ(client.error(), c.error);
    EXPECT_EQ(client.answer().intent, "") << "a failed turn keeps the defaults";
    EXPECT_EQ(drain(), std::vector<VoiceEvent>{VoiceEvent::Failed});
  }
}

TEST_F(VoiceClientTest, AnAnswerIsKeptForTheApp) {
  speak_and_send();
  transport.results.push_back({200, R"({"intent":"timer.start","params":{"seconds":300}})", ""});
  client.poll(1000);
  EXPECT_EQ(client.state(), VoiceState::Idle);
  EXPECT_EQ(client.error(), VoiceError::None);
  EXPECT_EQ(client.answer().intent, "timer.start");
  EXPECT_EQ(client.answer().seconds, 300);
  EXPECT_EQ(drain(), std::vector<VoiceEvent>{VoiceEvent::Answer});

  // The answer stays readable after the turn has ended, but only until the next start clears it.
  // An app has to use it before that.
  start(kUnmeasured, 2000);
  EXPECT_EQ(client.answer().intent, "") << "a new turn starts from the defaults";
}

TEST_F(VoiceClientTest, AResultWhileStillListeningEndsTheTurn) {
  struct Case {
    VoiceHttpResult result;
    VoiceError error;
  };
  // A result before the audio was finished cannot be an answer to the whole sentence. Even a
  // well-formed 200 therefore ends as Unreachable, while the error statuses keep their usual
  // meaning.
  const Case cases[] = {
      {{200, R"({"intent":"none"})", ""}, VoiceError::Unreachable},
      {{503, "", ""}, VoiceError::Busy},
      {{408, "", ""}, VoiceError::Timeout},
      {{500, "", ""}, VoiceError::ServerError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.status);
    start(-70.0f);
    // Three blocks are fewer than the eight needed for speech, so the turn is still Listening when
    // the result arrives.
    blocks(3, -20, 0);
    transport.results.push_back(c.result);
    client.poll(100);
    EXPECT_EQ(client.state(), VoiceState::Idle);
    EXPECT_EQ(client.error(), c.error);
    EXPECT_EQ(client.meter(), 0.0f);
    EXPECT_EQ(drain(), (std::vector<VoiceEvent>{VoiceEvent::Listening, VoiceEvent::Failed}));
  }
}

TEST_F(VoiceClientTest, NoAnswerWithinFifteenSecondsTimesOut) {
  speak_and_send();  // sent at 160 ms
  client.poll(160 + 14999);
  EXPECT_EQ(client.state(), VoiceState::Thinking);
  // The 15 s run from the moment of sending, not from the start of the turn. The request is
  // aborted too, so a late answer cannot turn up in another turn.
  client.poll(160 + 15000);
  EXPECT_EQ(client.error(), VoiceError::Timeout);
  EXPECT_EQ(transport.calls.back(), "abort");
  EXPECT_EQ(drain(), std::vector<VoiceEvent>{VoiceEvent::Failed});
}

TEST_F(VoiceClientTest, CancelEndsATurnAndKeepsTheError) {
  client.cancel();
  EXPECT_EQ(client.pop_event(), VoiceEvent::None) << "nothing to cancel";
  speak_and_send();
  client.cancel();
  EXPECT_EQ(client.state(), VoiceState::Idle);
  EXPECT_EQ(client.error(), VoiceError::None);
  EXPECT_EQ(transport.calls.back(), "abort");
  // Cancelling is reported as Ended and not as Failed, so no error sentence is due.
  EXPECT_EQ(drain(), std::vector<VoiceEvent>{VoiceEvent::Ended});
}

TEST_F(VoiceClientTest, AFullEventQueueDropsTheNewest) {
  client.set_transport(nullptr);
  // Without a transport each start fails at once and queues one Failed event, so four starts fill
  // the queue.
  for (int i = 0; i < 4; ++i) client.start_turn("", "de", "", kUnmeasured, 0);
  client.set_transport(&transport);
  start();
  // The state moves on although its event found no room. Events can be lost here, so state() is
  // what tells where the turn stands.
  EXPECT_EQ(client.state(), VoiceState::Listening);
  EXPECT_EQ(drain(), std::vector<VoiceEvent>(4, VoiceEvent::Failed)) << "listening was lost";
}

TEST_F(VoiceClientTest, ConnectionCheckRefusals) {
  VoiceClient without;
  EXPECT_FALSE(without.start_check("http://h"));
  EXPECT_EQ(without.check().error, "busy");
  // A refused check still counts as started and done, so code that waits for done gets the reason
  // instead of waiting for ever.
  EXPECT_TRUE(without.check().started);
  EXPECT_TRUE(without.check().done);

  EXPECT_FALSE(client.start_check(""));
  EXPECT_EQ(client.check().error, "no_url");
  transport.reachable = false;
  EXPECT_FALSE(client.start_check("http://h"));
  EXPECT_EQ(client.check().error, "no_network");
  transport.reachable = true;
  transport.accept_check = false;
  EXPECT_FALSE(client.start_check("http://h"));
  EXPECT_EQ(client.check().error, "busy");
  transport.accept_check = true;

  ASSERT_TRUE(client.start_check("http://h"));
  EXPECT_FALSE(client.check().done);
  EXPECT_FALSE(client.start_check("http://h")) << "another check runs";
  EXPECT_EQ(client.check().error, "busy");

  // A listening turn occupies the transport, and a check must not disturb it.
  VoiceClient listening;
  listening.set_transport(&transport);
  listening.start_turn("http://h", "de", "", kUnmeasured, 0);
  EXPECT_FALSE(listening.start_check("http://h"));
  EXPECT_EQ(listening.check().error, "busy");
}

TEST_F(VoiceClientTest, ATurnEndsARunningCheck) {
  ASSERT_TRUE(client.start_check("http://h"));
  // A turn takes precedence over a check. The running check is closed as "busy", so whoever waits
  // for it gets a result.
  start();
  EXPECT_TRUE(client.check().done);
  EXPECT_FALSE(client.check().ok);
  EXPECT_EQ(client.check().error, "busy");
  // The abort has to come before the start; the other way round it would end the new turn.
  const std::vector<std::string> calls = {"check http://h", "abort",
                                          "start http://helper:8080 de ctx"};
  EXPECT_EQ(transport.calls, calls);
}

TEST_F(VoiceClientTest, CheckAnswers) {
  struct Case {
    VoiceHttpResult result;
    bool ok;
    const char* error;
  };
  // ok must be the JSON value true and version must be a string, so a quoted "true" or a numeric
  // version is refused. 404 has a name of its own, 502 is passed on as "http_502", and at status 0
  // the error is either "timeout" or "unreachable".
  const Case cases[] = {
      {{200, R"({"ok":true,"version":"1.2"})", ""}, true, ""},
      {{200, R"({"ok":true,"version":1})", ""}, false, "invalid_answer"},
      {{200, R"({"ok":"true","version":"1"})", ""}, false, "invalid_answer"},
      {{200, R"({"ok":false,"version":"1"})", ""}, false, "invalid_answer"},
      {{200, R"([true])", ""}, false, "invalid_answer"},
      {{200, "", ""}, false, "invalid_answer"},
      {{404, "", ""}, false, "not_found"},
      {{502, "", ""}, false, "http_502"},
      {{-1, "", ""}, false, "http_-1"},
      {{0, "", "timeout"}, false, "timeout"},
      {{0, "", "dns"}, false, "unreachable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.body + std::to_string(c.result.status));
    // Each row finishes its check, so the next row is allowed to start another one.
    ASSERT_TRUE(client.start_check("http://h"));
    transport.results.push_back(c.result);
    client.poll(0);
    EXPECT_TRUE(client.check().done);
    EXPECT_EQ(client.check().ok, c.ok);
    EXPECT_EQ(client.check().error, c.error);
    EXPECT_EQ(client.state(), VoiceState::Idle);
    EXPECT_EQ(client.error(), VoiceError::None) << "a check never touches the turn";
  }
}

TEST_F(VoiceClientTest, CheckIdentityIsCut) {
  ASSERT_TRUE(client.start_check("http://h"));
  transport.results.push_back({200,
                               R"({"ok":true,"version":"1.0.0-beta.12+build","model":")" +
                                   std::string(50, 'm') + R"(","device":"cuda:0\n1"})",
                               ""});
  client.poll(0);
  ASSERT_TRUE(client.check().ok);
  // Cut after 16 characters; the model is cut from 50 to 40.
  EXPECT_EQ(client.check().version, "1.0.0-beta.12+bu");
  EXPECT_EQ(client.check().model, std::string(40, 'm'));
  // In the raw string \n is a JSON escape. It is decoded to a line break and then replaced by a
  // space, so the text stays on one line.
  EXPECT_EQ(client.check().device, "cuda:0 1");
}

TEST(VoiceErrorSentence, EveryErrorInBothLanguages) {
  struct Case {
    VoiceError error;
    const char* german;
    const char* english;
  };
  // None and the unknown value 42 share the ServerError sentence, so a caller gets some text for
  // them too.
  const Case cases[] = {
      {VoiceError::NotConfigured, "Sprache ist noch nicht eingerichtet.",
       "Voice isn't set up yet."},
      {VoiceError::NoNetwork, "Ich bin nicht im WLAN.", "I'm not on the Wi-Fi."},
      {VoiceError::NothingHeard, "Ich hab nichts gehört.", "I didn't hear anything."},
      {VoiceError::Unreachable, "Mein Sprach-Helfer antwortet nicht.",
       "My speech helper does not answer."},
      {VoiceError::Timeout, "Das hat zu lange gedauert.", "That took too long."},
      {VoiceError::Busy, "Moment, ich bin noch beim letzten Satz.",
       "Hold on, still on the last one."},
      {VoiceError::ServerError, "Da ging was schief. Nochmal?", "Something went wrong. Again?"},
      {VoiceError::None, "Da ging was schief. Nochmal?", "Something went wrong. Again?"},
      {static_cast<VoiceError>(42), "Da ging was schief. Nochmal?", "Something went wrong. Again?"},
  };
  for (const Case& c : cases) {
    const IntentReply german = voice_error_sentence(c.error, true);
    EXPECT_EQ(german.text, c.german);
    EXPECT_EQ(german.emotion, Emotion::Puzzled);
    EXPECT_TRUE(german.interaction);
    // An error sentence changes neither the settings nor the character; it is just something to
    // say.
    EXPECT_FALSE(german.apply_settings);
    EXPECT_EQ(german.character, "");
    EXPECT_EQ(voice_error_sentence(c.error, false).text, c.english);
  }
}

}  // namespace
}  // namespace vormelind
