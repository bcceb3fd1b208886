#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

inline constexpr uint32_t kWavSampleRate = 16000;
inline constexpr size_t kWavHeaderBytes = 44;

// The complete image of a 16-bit mono PCM WAV file: the canonical 44-byte
// RIFF header, then the samples little-endian.
std::vector<uint8_t> write_wav(std::span<const int16_t> samples, uint32_t rate);

// Writes write_wav(samples, rate) to the path; true when every byte was written.
bool write_wav_file(const std::string& path, std::span<const int16_t> samples,
                    uint32_t rate = kWavSampleRate);

}  // namespace sim
