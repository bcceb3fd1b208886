/*
 * Checks the path of microphone samples from their producers to read_frame(). Frames of 256
 * samples come from a capture callback (on_samples) or from pump(), which plays a simulated signal
 * or speech loaded from a WAV file, and they wait in a FrameRing until they are read. Producing
 * and reading both depend on the input being switched on. The ring and the simulator are also
 * tested alone. For the WAV tests, fmt() and samples() build chunk contents, riff() wraps them
 * into a file image, and the fixture writes that to disk. Times follow from 16000 samples a
 * second, so a frame lasts 16 ms.
 */
#include "platform/mic_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_audio.h"

namespace sim {
namespace {

using testing::FakeBackend;
using testing::FakeSource;
using vormelind::MicSignal;

// Only the first sample carries the number, so tests that use it compare samples[0] and nothing
// else.
MicFrame numbered(int16_t n) {
  MicFrame frame;
  frame.samples[0] = n;
  return frame;
}

// A full ring refuses the newest frame and keeps the oldest. Frames 0 to 31 fill it, 32 is lost,
// and popping frame 0 frees the slot that 33 takes. What comes out is therefore 0 to 31 and then
// 33, which also takes the ring past its end once.
TEST(FrameRing, KeepsThirtyTwoAndCountsTheDrop) {
  FrameRing ring;
  ring.init(32);
  for (int16_t i = 0; i < 32; ++i) EXPECT_TRUE(ring.push(numbered(i)));
  EXPECT_FALSE(ring.push(numbered(32)));
  EXPECT_EQ(ring.dropped(), 1u);
  MicFrame out;
  ASSERT_TRUE(ring.pop(out));
  EXPECT_EQ(out.samples[0], 0);
  EXPECT_TRUE(ring.push(numbered(33)));
  for (int16_t expected = 1; expected < 32; ++expected) {
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out.samples[0], expected);
  }
  ASSERT_TRUE(ring.pop(out));
  EXPECT_EQ(out.samples[0], 33);
  EXPECT_FALSE(ring.pop(out));
}

TEST(FrameRing, AtLeastTwoSlots) {
  FrameRing ring;
  // A request for no slots is raised to the minimum of two rather than refused.
  ring.init(0);
  EXPECT_EQ(ring.capacity(), 2u);
}

TEST(FrameRing, FramesCrossThreadsInOrder) {
  FrameRing ring;
  ring.init(32);
  // Only the producer takes this mutex. The reading thread does not, so whole frames in the right
  // order must come from the ring itself.
  std::mutex producer_mutex;
  // Stays below 32767, so each frame has its own number after the cast to int16_t.
  constexpr int kFrames = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kFrames; ++i) {
      MicFrame frame;
      for (int16_t& s : frame.samples) s = static_cast<int16_t>(i);
      for (;;) {
        std::lock_guard lock(producer_mutex);
        // A full ring makes the producer try the same frame again, so no number may be missing at
        // the reader, however often a push was refused.
        if (ring.push(frame)) break;
      }
    }
  });
  MicFrame out;
  for (int expected = 0; expected < kFrames;) {
    // An empty ring is not an error here: the reader spins, and the expected number moves on only
    // after a frame was taken.
    if (!ring.pop(out)) continue;
    ASSERT_EQ(out.samples[0], static_cast<int16_t>(expected));
    ASSERT_EQ(out.samples[255], static_cast<int16_t>(expected));  // the whole frame arrived
    ++expected;
  }
  producer.join();
  EXPECT_FALSE(ring.pop(out));
}

TEST(MicInput, SwitchingOffDiscardsWaitingFrames) {
  FakeBackend backend;
  MicInput mic;
  mic.set_enabled(true, backend);
  // 512 samples of two bytes are two whole frames, so something is waiting when the input is
  // switched off.
  std::vector<uint8_t> bytes(512 * 2, 0);
  mic.on_samples(bytes.data(), static_cast<int>(bytes.size()));
  mic.set_enabled(false, backend);
  MicFrame out;
  EXPECT_FALSE(mic.read_frame(out));
  EXPECT_TRUE(backend.pauses.empty());  // no capture device to pause

  mic.set_capture_device(9);
  mic.set_enabled(true, backend);
  mic.set_enabled(false, backend);
  // The flag is the paused state: switching on resumes device 9, and switching off pauses it
  // again.
  EXPECT_EQ(backend.pauses, (std::vector<std::pair<uint32_t, bool>>{{9, false}, {9, true}}));
}

TEST(MicInput, CaptureFillsFramesAcrossCallbacks) {
  FakeBackend backend;
  FakeSource source;
  source.play_ms(100);
  MicInput mic;
  mic.set_source(&source);
  mic.set_enabled(true, backend);
  std::vector<int16_t> samples(300);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
  // The length is in bytes: 600 bytes are 300 samples, one frame of 256 with 44 left over.
  mic.on_samples(reinterpret_cast<const uint8_t*>(samples.data()), 600);
  MicFrame out;
  ASSERT_TRUE(mic.read_frame(out));
  EXPECT_EQ(out.samples[255], 255);
  EXPECT_TRUE(out.speaker_active);
  EXPECT_FALSE(mic.read_frame(out));  // 44 samples wait
  source.remaining = 0;
  // 212 samples complete the 44 that wait to 256. Those 44 arrived while the source was still
  // playing, yet the frame is marked inactive: the flag follows the source at the later callback.
  mic.on_samples(reinterpret_cast<const uint8_t*>(samples.data()), 2 * 212);
  ASSERT_TRUE(mic.read_frame(out));
  EXPECT_EQ(out.samples[0], 256);
  EXPECT_EQ(out.samples[43], 299);
  EXPECT_EQ(out.samples[44], 0);
  EXPECT_FALSE(out.speaker_active);

  // Disabled, or while simulating, the capture is ignored.
  mic.set_enabled(false, backend);
  mic.on_samples(reinterpret_cast<const uint8_t*>(samples.data()), 600);
  mic.set_enabled(true, backend);
  mic.set_signal(MicSignal::Quiet, 1);
  mic.on_samples(reinterpret_cast<const uint8_t*>(samples.data()), 600);
  // Each of the two ignored calls brought 300 samples, so accepting either one would have given a
  // frame here.
  EXPECT_FALSE(mic.read_frame(out));
}

TEST(MicSimulator, BangStartsOneSecondIn) {
  // Both simulators get the same seed and must be advanced in step. Their noise is then identical,
  // and any difference between the frames is the bang alone.
  MicSimulator bang, quiet;
  bang.set_kind(MicSignal::Bang, 77);
  quiet.set_kind(MicSignal::Quiet, 77);
  MicFrame a, b;
  for (int frame = 1; frame <= 62; ++frame) {
    ASSERT_TRUE(bang.next_frame(a));
    quiet.next_frame(b);
    ASSERT_EQ(std::memcmp(a.samples, b.samples, sizeof a.samples), 0) << frame;
  }
  bang.next_frame(a);  // the 63rd: t = 15872..16127
  quiet.next_frame(b);
  // One second is t = 16000, and 16000 - 15872 = 128, so the first half of this frame is still
  // plain noise.
  EXPECT_EQ(std::memcmp(a.samples, b.samples, 128 * 2), 0);
  int louder = 0;
  // Quiet noise stays within 46, so a sample above 200 belongs to the burst. More than half of the
  // 128 must be that loud.
  for (int k = 128; k < 256; ++k) louder += std::abs(a.samples[k]) > 200;
  EXPECT_GT(louder, 64);
  for (int frame = 64; frame <= 70; ++frame) {  // the burst is over after t = 16959
    bang.next_frame(a);
    quiet.next_frame(b);
  }
  // Compares frame 70 only, t = 17664 to 17919. Equality also shows that the burst did not shift
  // the noise that follows it.
  EXPECT_EQ(std::memcmp(a.samples, b.samples, sizeof a.samples), 0);
  for (int16_t s : b.samples) EXPECT_LE(std::abs(s), 46);
}

TEST(MicSimulator, SeedZeroIsSeedOneAndOffGivesNothing) {
  MicSimulator zero, one;
  zero.set_kind(MicSignal::Talk, 0);
  one.set_kind(MicSignal::Talk, 1);
  MicFrame a, b;
  for (int i = 0; i < 100; ++i) {
    zero.next_frame(a);
    one.next_frame(b);
    ASSERT_EQ(std::memcmp(a.samples, b.samples, sizeof a.samples), 0);
  }
  MicSimulator off;
  // A marker value: a simulator that is off must return false and leave the caller's frame as it
  // was.
  a.samples[0] = 1234;
  EXPECT_FALSE(off.next_frame(a));
  EXPECT_EQ(a.samples[0], 1234);
}

TEST(MicSimulator, EverySignalStaysInRange) {
  for (MicSignal kind : {MicSignal::Quiet, MicSignal::Bang, MicSignal::Knock, MicSignal::Music,
                         MicSignal::Talk, MicSignal::Loud}) {
    MicSimulator sim;
    sim.set_kind(kind, 12345);
    MicFrame frame;
    int peak = 0;
    for (int i = 0; i < 250; ++i) {  // 4 s
      ASSERT_TRUE(sim.next_frame(frame));
      for (int16_t s : frame.samples) peak = std::max(peak, std::abs(int{s}));
    }
    // Quiet has a ceiling, while each other signal must rise above 1000 at least once in the 4 s.
    // That is long enough for the bang, which starts after one second.
    if (kind == MicSignal::Quiet) {
      EXPECT_LE(peak, 46);
    } else {
      EXPECT_GT(peak, 1000) << vormelind::mic_signal_name(kind);
    }
  }
}

// Builds a RIFF file from chunks.
std::string riff(const std::vector<std::pair<std::string, std::string>>& chunks) {
  // The RIFF size counts the word WAVE and the chunks, but not the eight bytes of "RIFF" and the
  // size itself, so the body is built first.
  std::string body = "WAVE";
  for (const auto& [id, data] : chunks) {
    body += id;
    const uint32_t size = static_cast<uint32_t>(data.size());
    // Sizes are stored low byte first, whatever the machine's own order: 6 becomes 06 00 00 00.
    for (int i = 0; i < 4; ++i) body += static_cast<char>(size >> (8 * i));
    body += data;
    // Chunks start at even offsets. The padding byte is not counted in the size: "abc" is
    // announced as 3 bytes and takes 4.
    if (data.size() % 2 != 0) body += '\0';
  }
  std::string file = "RIFF";
  const uint32_t size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) file += static_cast<char>(size >> (8 * i));
  return file + body;
}

// The 16 bytes of a PCM format chunk: tag 1, the channels, 16000 Hz as 80 3E, and 16 bits a
// sample. Byte rate and block size stay zero, and the reader has to accept that.
std::string fmt(uint16_t channels) {
  std::string f(16, '\0');
  f[0] = 1;
  f[2] = static_cast<char>(channels);
  f[4] = static_cast<char>(16000 & 0xFF);
  f[5] = static_cast<char>(16000 >> 8);
  f[14] = 16;
  return f;
}

// 16-bit samples, low byte first: 1000 is 0x03E8 and becomes E8 03.
std::string samples(std::initializer_list<int16_t> values) {
  std::string data;
  for (int16_t v : values) {
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>((v >> 8) & 0xFF);
  }
  return data;
}

class ReadWavForMic : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before the path is handed to the reader. Each call replaces the previous content.
  std::string write(const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ~ReadWavForMic() override { std::filesystem::remove(path); }
  std::string path = (std::filesystem::temp_directory_path() / "quillop_mic_test.wav").string();
  MicInput mic;
};

TEST_F(ReadWavForMic, LoadsMonoAndSkipsPaddedChunks) {
  ::testing::internal::CaptureStdout();
  // A reader that skipped only the 3 announced bytes of LIST would look for the data chunk one
  // byte too early.
  EXPECT_TRUE(mic.read_wav(write(riff({{"fmt ", fmt(1)}, {"LIST", "abc"}, {"data", samples({1, 2, 3})}}))));
  // Three samples last 3/16000 s, which rounds to 0.00.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "--say: 0.00 s of speech for the microphone\n");
  EXPECT_EQ(mic.speech_sample_count(), 3u);
}

TEST_F(ReadWavForMic, RefusalsKeepTheOldSpeech) {
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(mic.read_wav(write(riff({{"fmt ", fmt(1)}, {"data", samples({1, 2})}}))));
  // The refused files with a data chunk hold three samples, the accepted one two, so a final count
  // of 2 shows that none of them replaced the speech.
  const std::string refused[] = {
      riff({{"fmt ", fmt(2)}, {"data", samples({1, 2, 3})}}),   // stereo
      riff({{"data", samples({1, 2, 3})}, {"fmt ", fmt(1)}}),   // format after the data
      "RIFF\x04\0\0\0WAVE",                                      // too short
      riff({{"fmt ", fmt(1)}, {"LIST", std::string(40, 'x')}}),  // no data chunk
  };
  for (const std::string& bytes : refused) EXPECT_FALSE(mic.read_wav(write(bytes)));
  EXPECT_FALSE(mic.read_wav("/nonexistent/quillop.wav"));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(mic.speech_sample_count(), 2u);
}

TEST_F(ReadWavForMic, DataSizeBeyondTheFileIsCut) {
  std::string bytes = riff({{"fmt ", fmt(1)}, {"data", samples({5, 6, 7}) + "\x01"}});
  // Claim 1000 bytes of data; 7 are there, so 3 samples count.
  const size_t size_at = bytes.size() - 8 - 8 + 4;
  // Counted from the end: 8 bytes of data with padding, 8 of chunk header, then 4 forward past the
  // name to the size. 1000 is written there as E8 03.
  bytes[size_at] = static_cast<char>(1000 & 0xFF);
  bytes[size_at + 1] = static_cast<char>(1000 >> 8);
  ::testing::internal::CaptureStdout();
  // Dropping the padding byte leaves exactly 7 data bytes in the file. The odd last one is half a
  // sample and does not count.
  EXPECT_TRUE(mic.read_wav(write(bytes.substr(0, bytes.size() - 1))));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(mic.speech_sample_count(), 3u);
}

TEST(MicInputPump, SpeechFollowsLowNoiseAndRestartsOnSwitchOn) {
  const auto path = std::filesystem::temp_directory_path() / "quillop_speech_test.wav";
  std::ofstream(path, std::ios::binary)
      << riff({{"fmt ", fmt(1)}, {"data", samples({1000, 2000, 3000})}});
  FakeBackend backend;
  MicInput mic;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(mic.read_wav(path.string()));
  ::testing::internal::GetCapturedStdout();
  // The speech has to be in memory by now, as the pumping below happens without the file.
  std::filesystem::remove(path);

  mic.pump(16000);  // off: nothing
  MicFrame out;
  EXPECT_FALSE(mic.read_frame(out));
  mic.set_enabled(true, backend);
  mic.pump(26 * 256);  // frames 0..25: 6400 samples of low noise, then the speech
  // The low noise repeats every nine samples, so sample t since switching on is saw[t % 9].
  const int16_t saw[] = {-4, 4, 3, 2, 1, 0, -1, -2, -3};
  for (int f = 0; f < 25; ++f) {
    ASSERT_TRUE(mic.read_frame(out));
    for (int k = 0; k < 256; ++k) ASSERT_EQ(out.samples[k], saw[(f * 256 + k) % 9]);
  }
  ASSERT_TRUE(mic.read_frame(out));
  EXPECT_EQ(out.samples[0], 1000);
  EXPECT_EQ(out.samples[2], 3000);
  // The noise keeps its place while speech plays: 6403 % 9 is 4, so this sample is 1, not the
  // start of the pattern.
  EXPECT_EQ(out.samples[3], saw[6403 % 9]);

  mic.set_enabled(false, backend);
  mic.pump(256);
  mic.set_enabled(true, backend);
  mic.pump(256);
  ASSERT_TRUE(mic.read_frame(out));
  // Had the position run on from 6656, this sample would be saw[6657 % 9], which is -1.
  EXPECT_EQ(out.samples[1], 4);  // from the start again
}

TEST(MicInputPump, SimulatorProducesWhileEnabled) {
  FakeBackend backend;
  MicInput mic;
  mic.set_signal(MicSignal::Quiet, 3);
  mic.pump(16000);
  MicFrame out;
  EXPECT_FALSE(mic.read_frame(out));
  mic.set_enabled(true, backend);
  mic.pump(1600);  // 6 frames, 64 samples owed
  int frames = 0;
  while (mic.read_frame(out)) ++frames;
  EXPECT_EQ(frames, 6);
  // The 64 samples owed from the last call and these 192 make 256; without the carry there would
  // be no frame.
  mic.pump(192);  // one more frame
  EXPECT_TRUE(mic.read_frame(out));
  // With no signal and no speech loaded, an enabled input has nothing to produce.
  mic.set_signal(MicSignal::Off, 3);
  mic.pump(1600);
  EXPECT_FALSE(mic.read_frame(out));
}

TEST(MicInputPump, FullRingDropsAndCounts) {
  FakeBackend backend;
  MicInput mic;
  mic.set_enabled(true, backend);
  mic.set_signal(MicSignal::Quiet, 3);
  // One frame more than the 32 the ring holds, with nobody reading: pump() does not wait for room
  // but loses the last one.
  mic.pump(33 * 256);
  EXPECT_EQ(mic.ring().dropped(), 1u);
}

}  // namespace
}  // namespace sim
