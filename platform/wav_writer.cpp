/*
 * Builds a mono 16-bit PCM WAV image in memory and, for the file variant, hands the finished bytes
 * to write_file_bytes in one call. The header is appended field by field, so the order of the
 * calls is the layout of the file. Both size fields come from the sample count, which is cut
 * before anything is appended.
 */
#include "platform/wav_writer.h"

#include <limits>

#include "platform/file_bytes.h"

namespace sim {

namespace {

constexpr uint32_t kFmtChunkBytes = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBytesPerSample = 2;
constexpr uint16_t kBitsPerSample = 16;
// Sizes in the header are 32-bit; a longer recording is cut so the file stays valid.
constexpr size_t kMaxSamples =
    (std::numeric_limits<uint32_t>::max() - (kWavHeaderBytes - 8)) / kBytesPerSample;

void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put_le16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_le32(std::vector<uint8_t>& out, uint32_t value) {
  put_le16(out, static_cast<uint16_t>(value));
  put_le16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::vector<uint8_t> write_wav(std::span<const int16_t> samples, uint32_t rate) {
  if (samples.size() > kMaxSamples) samples = samples.first(kMaxSamples);
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * kBytesPerSample);
  std::vector<uint8_t> out;
  out.reserve(kWavHeaderBytes + data_bytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out its tag and itself: 100 samples give 36 + 200 = 236.
  put_le32(out, static_cast<uint32_t>(kWavHeaderBytes - 8) + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_le32(out, kFmtChunkBytes);
  put_le16(out, kFormatPcm);
  put_le16(out, kChannels);
  put_le32(out, rate);
  // Bytes per second, 32000 at a rate of 16000.
  put_le32(out, rate * kBytesPerSample);
  put_le16(out, kBytesPerSample * kChannels);
  put_le16(out, kBitsPerSample);
  put_tag(out, "data");
  put_le32(out, data_bytes);
  for (int16_t sample : samples) put_le16(out, static_cast<uint16_t>(sample));
  return out;
}

bool write_wav_file(const std::string& path, std::span<const int16_t> samples, uint32_t rate) {
  return write_file_bytes(path, write_wav(samples, rate));
}

}  // namespace sim
