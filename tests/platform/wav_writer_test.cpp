/*
 * Checks the WAV output in two ways: byte by byte on images built in memory, and by writing a file
 * that the sox program then describes. The second test needs sox on the path.
 */
#include "platform/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {
namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  // Lowest byte first; the top byte is widened to unsigned before the shift so that it cannot run
  // into the sign bit of an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::string run(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

TEST(WavWriter, HeaderOfEmptyAndOneSecondImages) {
  std::vector<uint8_t> empty = write_wav({}, kWavSampleRate);
  ASSERT_EQ(empty.size(), 44u);
  EXPECT_EQ(std::string(empty.begin(), empty.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
  EXPECT_EQ(le32(empty, 4), 36u);
  EXPECT_EQ(std::string(empty.begin() + 8, empty.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(empty, 24), 16000u);
  // Bytes per second: 16000 samples of 2 bytes on one channel.
  EXPECT_EQ(le32(empty, 28), 32000u);
  EXPECT_EQ(std::string(empty.begin() + 36, empty.begin() + 40), "data");
  EXPECT_EQ(le32(empty, 40), 0u);

  std::vector<int16_t> second(16000, 0);
  // -32768 is 0x8000, stored as 00 80, so these two samples show the byte order.
  second[0] = -32768;
  second[1] = 0x1234;
  std::vector<uint8_t> image = write_wav(second, kWavSampleRate);
  ASSERT_EQ(image.size(), 32044u);
  EXPECT_EQ(le32(image, 4), 32036u);
  EXPECT_EQ(le32(image, 40), 32000u);
  EXPECT_EQ(image[44], 0x00);
  EXPECT_EQ(image[45], 0x80);
  EXPECT_EQ(image[46], 0x34);
  EXPECT_EQ(image[47], 0x12);
}

TEST(WavWriter, SoxReadsTheFile) {
  char pattern[] = "/tmp/quillop-wav-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string path = std::string(pattern) + "/tone.wav";
  std::vector<int16_t> samples(8000);
  // The sign flips every 20 samples, giving a square wave of 400 Hz at 16000 samples a second.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 20) % 2 ? 8000 : -8000;
  ASSERT_TRUE(write_wav_file(path, samples));
  EXPECT_EQ(run("sox --i -r " + path), "16000\n");
  EXPECT_EQ(run("sox --i -c " + path), "1\n");
  EXPECT_EQ(run("sox --i -b " + path), "16\n");
  EXPECT_EQ(run("sox --i -s " + path), "8000\n");
  EXPECT_FALSE(write_wav_file(std::string(pattern) + "/missing/tone.wav", samples));
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace sim
