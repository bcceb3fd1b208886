#include "platform/audio_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include "fake_audio.h"

namespace sim {
namespace {

using testing::FakeBackend;
using testing::FakeSource;

// A service over a fake backend and engine, on a clock the test sets.
struct Rig {
  Rig() : service(backend, [this] { return now_ms; }) { service.set_source(&source); }

  // The devices are counted at the start, on the helper thread.
  void start_lazy() {
    AudioOptions options;
    options.lazy = true;
    service.init(options);
  }
  void init_lazy() {
    start_lazy();
    service.join_open_thread();
  }
  // One main-loop tick at the given clock reading.
  void tick_at(uint32_t ms) {
    now_ms = ms;
    service.update();
  }
  // The program's end, timed; what it prints on the standard output is
  // dropped.
  std::chrono::steady_clock::duration timed_record_wav(bool& written) {
    ::testing::internal::CaptureStdout();
    const auto began = std::chrono::steady_clock::now();
    written = service.record_wav();
    const auto took = std::chrono::steady_clock::now() - began;
    ::testing::internal::GetCapturedStdout();
    return took;
  }

  FakeBackend backend;
  FakeSource source;
  uint32_t now_ms = 0;
  AudioService service;
};

class AudioServiceTest : public ::testing::Test, protected Rig {};

TEST_F(AudioServiceTest, NothingOpensWhileNothingPlays) {
  init_lazy();
  for (uint32_t t = 0; t <= 20000; t += 45) tick_at(t);
  EXPECT_EQ(backend.opens, 0);
  EXPECT_FALSE(service.output_open());
  EXPECT_EQ(source.rendered.load(), 20000u / 45 * 45 * 16 / 256 * 256);
}

// Until an open starts, a sound is rendered unheard, as when no device is
// open: before the clock reads 2000, and while the helper is held in a step
// of the program's own (counting the devices, ending the subsystem), from
// which the sound library may never return. Meanwhile no open starts.
TEST_F(AudioServiceTest, ASoundIsRenderedUnheardUntilAnOpenStarts) {
  struct Case {
    const char* what;
    uint32_t asked_ms;
    void (*prepare)(Rig&);
  };
  const Case cases[] = {
      {"before the clock reads 2000", 100, [](Rig& rig) { rig.init_lazy(); }},
      {"the start's count held", 2000,
       [](Rig& rig) {
         rig.backend.hold_init = true;
         rig.start_lazy();
         rig.backend.wait_until_held();
       }},
      {"the end after the start's count held", 2000,
       [](Rig& rig) {
         rig.backend.hold_quit = true;
         rig.start_lazy();
         rig.backend.wait_until_held();
       }},
      {"the end after a failed open held", 2045,
       [](Rig& rig) {
         rig.backend.open_ok = false;
         rig.init_lazy();
         rig.source.play_ms(10);
         rig.backend.hold_quit = true;
         rig.tick_at(2000);
         rig.backend.wait_until_held();
       }},
      {"the end after a close held", 5046,
       [](Rig& rig) {
         rig.init_lazy();
         rig.source.play_ms(10);
         rig.tick_at(2000);
         rig.service.join_open_thread();
         rig.source.remaining = 0;  // played on the device
         rig.backend.hold_quit = true;
         rig.tick_at(5001);
         rig.backend.wait_until_held();
       }},
  };
  for (const Case& c : cases) {
    Rig rig;
    c.prepare(rig);
    const int opens = rig.backend.opens;
    rig.source.play_ms(300);
    for (uint32_t t = c.asked_ms; t <= c.asked_ms + 2500; t += 45) rig.tick_at(t);
    EXPECT_FALSE(rig.source.busy()) << c.what << ": the sound waited";
    EXPECT_EQ(rig.backend.opens, opens) << c.what;
    EXPECT_FALSE(rig.service.output_open()) << c.what;
    rig.backend.release();
    rig.service.join_open_thread();
  }
}

// The first busy tick at a reading of 2000 or later starts the open; only
// while it runs does the sound wait, for the device.
TEST_F(AudioServiceTest, TheFirstBusyTickFrom2000OpensTheDevice) {
  init_lazy();
  source.play_ms(10000);
  tick_at(1500);
  tick_at(1999);
  EXPECT_FALSE(service.output_open());
  const uint64_t before = source.rendered.load();
  EXPECT_GT(before, 0u);  // unheard meanwhile
  backend.hold_open = true;
  tick_at(2000);
  EXPECT_TRUE(service.output_open());  // while the helper thread opens
  backend.wait_until_held();
  tick_at(2100);
  tick_at(2400);
  EXPECT_EQ(source.rendered.load(), before);  // nobody renders while opening
  backend.release();
  service.join_open_thread();
  EXPECT_EQ(backend.opens, 1);
  EXPECT_EQ(service.output_device(), backend.output_id);
  ASSERT_FALSE(backend.pauses.empty());
  EXPECT_EQ(backend.pauses.back(), std::make_pair(backend.output_id, false));

  // The device renders now, from its own callback.
  uint8_t buffer[512];
  backend.callback(backend.user, buffer, sizeof buffer);
  EXPECT_EQ(source.rendered.load(), before + 256);
  tick_at(2500);
  EXPECT_EQ(source.rendered.load(), before + 256);
}

TEST_F(AudioServiceTest, FailedOpenIsRetriedAfter2000ms) {
  backend.open_ok = false;
  init_lazy();
  source.play_ms(60000);
  tick_at(2000);
  service.join_open_thread();
  EXPECT_EQ(backend.opens, 1);
  EXPECT_FALSE(service.output_open());
  const uint32_t remaining = source.remaining.load();
  tick_at(3000);
  EXPECT_LT(source.remaining.load(), remaining);  // meanwhile the sound moves on unheard
  tick_at(3999);
  service.join_open_thread();
  EXPECT_EQ(backend.opens, 1);
  tick_at(4000);
  service.join_open_thread();
  EXPECT_EQ(backend.opens, 2);
}

TEST_F(AudioServiceTest, SilenceOf3000msClosesTheDevice) {
  init_lazy();
  source.play_ms(60000);
  tick_at(2000);
  service.join_open_thread();
  ASSERT_NE(service.output_device(), 0u);
  tick_at(2045);
  source.remaining = 0;  // the sound ends on the device
  tick_at(4000);
  tick_at(5045);  // exactly 3000 ms after the last busy tick
  EXPECT_NE(service.output_device(), 0u);
  tick_at(5046);
  EXPECT_EQ(service.output_device(), 0u);
  service.join_open_thread();
  EXPECT_EQ(backend.closed, std::vector<uint32_t>{backend.output_id});
  EXPECT_FALSE(service.output_open());
}

TEST_F(AudioServiceTest, TheSubsystemRunsOnlyWhileADeviceIs) {
  init_lazy();
  tick_at(1000);
  EXPECT_EQ(backend.inits, 1);  // counted at the start, and ended again
  EXPECT_FALSE(backend.running);  // nothing to hear: no audio threads
  source.play_ms(500);
  tick_at(2000);
  service.join_open_thread();
  EXPECT_EQ(backend.inits, 2);
  EXPECT_TRUE(backend.running);
  source.remaining = 0;
  tick_at(5001);
  EXPECT_EQ(service.output_device(), 0u);
  service.join_open_thread();
  EXPECT_EQ(backend.quits, 2);
  EXPECT_FALSE(backend.running);
  source.play_ms(500);  // the next sound starts it again
  tick_at(7001);
  service.join_open_thread();
  EXPECT_EQ(backend.inits, 3);
  EXPECT_NE(service.output_device(), 0u);
}

TEST_F(AudioServiceTest, ASubsystemThatWontStartIsReportedOnceAndSoundPlaysOnSilently) {
  backend.init_ok = false;
  ::testing::internal::CaptureStderr();
  init_lazy();
  source.play_ms(3000);
  for (uint32_t t = 2000; t <= 8000; t += 100) {
    tick_at(t);
    service.join_open_thread();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "audio: SDL audio not available (no such device), sound off\n");
  EXPECT_EQ(backend.inits, 1);
  EXPECT_EQ(backend.opens, 0);
  EXPECT_FALSE(source.busy());
}

TEST_F(AudioServiceTest, NextUpdateFollowsWhatTheServiceWaitsFor) {
  EXPECT_EQ(service.next_update_in(0), AudioService::kNothingDue);  // not started
  init_lazy();
  tick_at(1000);
  EXPECT_EQ(service.next_update_in(1000), AudioService::kNothingDue);  // silence, no device
  source.play_ms(5000);
  EXPECT_EQ(service.next_update_in(1000), 32u);  // rendered on the main thread meanwhile
  backend.hold_open = true;
  tick_at(2000);
  EXPECT_EQ(service.next_update_in(2000), 50u);  // a device is being opened
  backend.release();
  service.join_open_thread();
  EXPECT_EQ(service.next_update_in(2000), 500u);  // playing: look for the silence now and then
  source.remaining = 0;
  tick_at(2500);
  EXPECT_EQ(service.next_update_in(2500), 2501u);  // closing 3000 ms after the last sound
  EXPECT_EQ(service.next_update_in(9000), 0u);
}

TEST_F(AudioServiceTest, AwayClosesAtOnceAndKeepsTheSoundMoving) {
  init_lazy();
  source.play_ms(60000);
  tick_at(2000);
  service.join_open_thread();
  ASSERT_NE(service.output_device(), 0u);
  service.set_suspended(true);
  tick_at(2045);
  EXPECT_EQ(service.output_device(), 0u);
  service.join_open_thread();  // the close itself runs on the helper thread
  const uint64_t before = source.rendered.load();
  tick_at(6045);  // busy, but away: no new attempt, the main thread renders
  tick_at(9000);
  EXPECT_EQ(backend.opens, 1);
  EXPECT_GT(source.rendered.load(), before + 15000);
  service.set_suspended(false);
  tick_at(9100);
  service.join_open_thread();
  EXPECT_EQ(backend.opens, 2);
}

TEST_F(AudioServiceTest, FiveSecondGapRendersOneSecond) {
  init_lazy();
  tick_at(16);  // one whole frame, nothing owed
  const uint64_t before = source.rendered.load();
  source.play_ms(3000);
  service.set_suspended(true);  // away: no device
  tick_at(5016);
  // Whole frames only: 62 now, the last 128 samples stay owed.
  EXPECT_EQ(source.rendered.load() - before, 62u * 256);
  tick_at(5024);  // 8 ms more settle the debt
  EXPECT_EQ(source.rendered.load() - before, 16000u + 128);
  EXPECT_EQ(source.remaining.load(), 3000u * 16 - 16128);
}

TEST_F(AudioServiceTest, WithoutLazyNothingOpensOrClosesOnTicks) {
  AudioOptions options;
  options.no_output = true;
  service.init(options);
  source.play_ms(5000);
  for (uint32_t t = 0; t < 10000; t += 100) tick_at(t);
  EXPECT_EQ(backend.opens, 0);
  EXPECT_EQ(source.remaining.load(), 0u);
}

TEST_F(AudioServiceTest, MutedServiceNeverStartsSdl) {
  AudioOptions options;
  options.mute = true;
  service.init(options);
  EXPECT_EQ(backend.inits, 0);
  EXPECT_TRUE(service.record_wav());
}

TEST_F(AudioServiceTest, FailuresAreLoggedOnceInTheirWords) {
  AudioOptions options;
  options.open_mic = true;
  backend.open_ok = false;
  ::testing::internal::CaptureStderr();
  service.init(options);
  for (uint32_t t = 0; t < 5000; t += 100) tick_at(t);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "audio: no output device (no such device), playing silently\n"
            "audio: no microphone (no such device)\n");

  FakeBackend broken;
  broken.init_ok = false;
  AudioService other(broken, [] { return 0u; });
  ::testing::internal::CaptureStderr();
  other.init(AudioOptions{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "audio: SDL audio not available (no such device), sound off\n");
}

// A sound can be heard unless SDL audio did not start or knows no device.
TEST_F(AudioServiceTest, OutputIsAvailableOnlyWithADevice) {
  struct Case {
    bool init_ok;
    int devices;
    bool available;
  };
  for (const Case& c : {Case{true, 1, true}, Case{true, -1, true}, Case{true, 0, false},
                        Case{false, 1, false}}) {
    FakeBackend other;
    other.init_ok = c.init_ok;
    other.output_devices = c.devices;
    AudioService lazy(other, [] { return 0u; });
    EXPECT_TRUE(lazy.output_available()) << "nothing is known before the start";
    ::testing::internal::CaptureStderr();
    AudioOptions options;
    options.lazy = true;
    lazy.init(options);
    lazy.join_open_thread();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lazy.output_available(), c.available) << c.init_ok << " " << c.devices;
  }
}

// Counting starts the whole sound system; without a device the answer is
// kept a while instead of counting again for every bubble.
TEST_F(AudioServiceTest, NoDeviceIsCountedAgainOnlyAfterAWhile) {
  FakeBackend other;
  other.output_devices = 0;
  uint32_t now = 1000;
  AudioService lazy(other, [&now] { return now; });
  AudioOptions options;
  options.lazy = true;
  lazy.init(options);
  lazy.join_open_thread();
  EXPECT_FALSE(lazy.output_available());
  EXPECT_EQ(other.quits, 1);
  now += 29000;
  EXPECT_FALSE(lazy.output_available());
  lazy.join_open_thread();
  EXPECT_EQ(other.inits, 1);
  other.output_devices = 1;  // headphones plugged in
  now += 1000;
  EXPECT_FALSE(lazy.output_available()) << "the last count stands until the next";
  lazy.join_open_thread();
  EXPECT_EQ(other.inits, 2);
  EXPECT_TRUE(lazy.output_available());
}

// The sound system's start and end wait for threads of its own that a busy
// machine may not run for many seconds: counting the devices and ending the
// subsystem after a sound happen on the helper thread, and the caller goes
// on meanwhile. The bound only catches a caller that waits for them.
TEST_F(AudioServiceTest, TheCallerNeverWaitsForTheSoundSystemToStartOrEnd) {
  constexpr auto kHang = std::chrono::seconds(60);
  init_lazy();
  backend.output_devices = 0;
  backend.hold_init = true;
  now_ms = 31000;  // the count at the start no longer holds
  auto asked = std::async(std::launch::async, [this] { return service.output_available(); });
  const bool answered = asked.wait_for(kHang) == std::future_status::ready;
  backend.release();
  EXPECT_TRUE(answered) << "the count held the caller";
  service.join_open_thread();
  EXPECT_FALSE(service.output_available());
  EXPECT_EQ(backend.quits, 2) << "the subsystem ended on the helper thread";

  backend.output_devices = 1;
  now_ms = 70000;  // past the time a count holds
  service.output_available();
  service.join_open_thread();
  source.play_ms(500);
  tick_at(72000);
  service.join_open_thread();
  ASSERT_NE(service.output_device(), 0u);
  source.remaining = 0;
  const int holds = backend.holds;
  backend.hold_close = true;
  backend.hold_quit = true;
  auto ticked = std::async(std::launch::async, [this] { tick_at(75001); });
  const bool went_on = ticked.wait_for(kHang) == std::future_status::ready;
  if (went_on) {
    backend.wait_until_held(holds + 1);
    uint64_t rendered = source.rendered.load();
    tick_at(75100);  // no rendering while the device may still call back
    EXPECT_EQ(source.rendered.load(), rendered);
    backend.let_go(backend.hold_close);
    backend.wait_until_held(holds + 2);  // closed; the end is held
    rendered = source.rendered.load();
    tick_at(75200);
    EXPECT_GT(source.rendered.load(), rendered) << "the end held the engine";
  }
  backend.release();
  ticked.wait();
  EXPECT_TRUE(went_on) << "the end of the subsystem held the caller";
  service.join_open_thread();
  EXPECT_EQ(backend.quits, 4);
  EXPECT_EQ(service.output_device(), 0u);
}

TEST_F(AudioServiceTest, EagerOpenStartsOutputAndLeavesTheMicPaused) {
  AudioOptions options;
  options.open_mic = true;
  ::testing::internal::CaptureStdout();
  service.init(options);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Sound: on (SDL audio, 16 kHz; --mute turns it off)\n"), std::string::npos);
  EXPECT_NE(out.find("Microphone: PC microphone (only the level is used, nothing is stored)\n"),
            std::string::npos);
  EXPECT_NE(service.output_device(), 0u);
  EXPECT_EQ(backend.pauses.size(), 1u);  // the output only
  EXPECT_TRUE(service.record_wav());
  EXPECT_EQ(backend.closed.size(), 2u);
  EXPECT_EQ(service.output_device(), 0u);
}

TEST_F(AudioServiceTest, RecordingIsWrittenAtExit) {
  const auto dir = std::filesystem::temp_directory_path() / "quillop_record_test";
  std::filesystem::create_directories(dir);
  AudioOptions options;
  options.lazy = true;
  options.mute = true;
  options.wav_path = (dir / "out.wav").string();
  service.init(options);
  source.play_ms(100);
  tick_at(512 / 16 * 10);  // 320 ms: 20 frames
  EXPECT_EQ(service.recorded_sample_count(), 20u * 256);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(service.record_wav());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "wrote " + options.wav_path + " (0.32 s of sound)\n");
  EXPECT_EQ(std::filesystem::file_size(options.wav_path), 44u + 2 * 20 * 256);

  AudioService failing(backend, [] { return 0u; });
  options.wav_path = (dir / "missing" / "out.wav").string();
  failing.init(options);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(failing.record_wav());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "audio: could not write " + options.wav_path + "\n");
  std::filesystem::remove_all(dir);
}

// The sound library's end may never return (its threads wait for a core);
// the program's end waits for it a bounded time only, and still writes the
// recording.
TEST_F(AudioServiceTest, TheEndLeavesAHelperHeldInTheSoundLibrary) {
  const auto dir = std::filesystem::temp_directory_path() / "quillop_held_end_test";
  std::filesystem::create_directories(dir);
  AudioOptions options;
  options.lazy = true;
  options.wav_path = (dir / "out.wav").string();
  backend.output_devices = 0;
  backend.hold_quit = true;  // the count at the start ends the subsystem
  service.init(options);
  source.play_ms(100);
  tick_at(320);

  bool written = false;
  const auto took = timed_record_wav(written);
  int quits = 0;
  {
    const std::lock_guard lock(backend.mutex);
    quits = backend.quits;
  }
  backend.release();
  service.join_open_thread();
  EXPECT_EQ(quits, 0) << "the helper was still held";
  // One wait, whole: counted, as a held machine may stretch its time past
  // what a second wait would take; the outer bound only catches a wait far
  // longer than its own.
  EXPECT_EQ(service.helper_waits_run_out(), 1u) << "waited for the held helper more than once";
  EXPECT_GE(took, std::chrono::milliseconds(AudioService::kHelperEndWaitMs));
  EXPECT_LT(took, std::chrono::milliseconds(5 * AudioService::kHelperEndWaitMs));
  EXPECT_TRUE(written);
  // The sound was rendered meanwhile on the main thread.
  EXPECT_EQ(std::filesystem::file_size(options.wav_path), 44u + 2 * 20 * 256);
  std::filesystem::remove_all(dir);
}

// Closing a device waits for the sound server, which may ask for nothing
// more (its sink suspended as the session ends): the end waits for the
// close a bounded time, writes the recording all the same, and the close
// still finishes once the server lets it.
TEST_F(AudioServiceTest, TheEndDoesNotWaitForADeviceCloseThatHangs) {
  const auto dir = std::filesystem::temp_directory_path() / "quillop_held_close_test";
  std::filesystem::create_directories(dir);
  AudioOptions options;
  options.open_mic = true;
  options.wav_path = (dir / "out.wav").string();
  ::testing::internal::CaptureStdout();
  service.init(options);
  ::testing::internal::GetCapturedStdout();
  backend.hold_close = true;
  ::testing::internal::CaptureStderr();
  bool written = false;
  const auto took = timed_record_wav(written);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(written);
  EXPECT_EQ(said, "audio: the sound server did not let the devices close within 500 ms; ending"
                  " without it\n");
  EXPECT_EQ(service.helper_waits_run_out(), 1u);
  EXPECT_GE(took, std::chrono::milliseconds(AudioService::kDeviceCloseWaitMs));
  EXPECT_LT(took, std::chrono::milliseconds(5 * AudioService::kDeviceCloseWaitMs));
  EXPECT_EQ(service.output_device(), 0u);
  backend.let_go(backend.hold_close);
  service.join_open_thread();
  EXPECT_EQ(backend.closed.size(), 2u) << "output and microphone";
  std::filesystem::remove_all(dir);
}

TEST_F(AudioServiceTest, NoPathRecordsNothing) {
  init_lazy();
  source.play_ms(100);
  tick_at(500);
  EXPECT_EQ(service.recorded_sample_count(), 0u);
}

}  // namespace
}  // namespace sim
