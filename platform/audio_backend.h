#pragma once

#include <cstdint>

namespace sim {

// Same shape as SDL's audio callback.
using AudioCallback = void (*)(void* user_data, uint8_t* buffer, int length);

// The few SDL audio calls the audio service makes; tests put a fake in.
// Devices are requested as 16 kHz mono signed 16-bit, 1024 samples per
// output callback and 256 per capture callback, and SDL converts whatever
// the hardware wants.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual bool init() = 0;        // starts the audio subsystem
  virtual bool was_init() = 0;    // the audio subsystem runs
  virtual void quit() {}          // ends the audio subsystem and its threads
  // Default output or capture device; 0 on failure.
  virtual uint32_t open(bool capture, AudioCallback callback, void* user_data) = 0;
  virtual void pause(uint32_t device, bool paused) = 0;
  virtual void close(uint32_t device) = 0;
  virtual const char* error() = 0;
  // Output devices the running subsystem knows; negative when it cannot tell.
  virtual int output_device_count() = 0;
  // Frees what SDL keeps for the calling thread (its error text); the
  // helper thread calls it before it ends, or each failed attempt leaks.
  virtual void end_thread() {}
};

AudioBackend& sdl_audio_backend();

}  // namespace sim
