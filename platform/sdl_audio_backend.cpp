#include <SDL.h>

#include "platform/audio_backend.h"

namespace sim {
namespace {

constexpr int kRate = 16000;
constexpr Uint16 kCallbackSamples = 256;

class SdlAudioBackend : public AudioBackend {
 public:
  bool init() override { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

  bool was_init() override { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }

  uint32_t open(bool capture, AudioCallback callback, void* user_data) override {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.silence = 0;
    want.samples = kCallbackSamples;
    want.callback = callback;
    want.userdata = user_data;
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
  }

  void pause(uint32_t device, bool paused) override { SDL_PauseAudioDevice(device, paused ? 1 : 0); }

  void close(uint32_t device) override { SDL_CloseAudioDevice(device); }

  const char* error() override { return SDL_GetError(); }

  int output_device_count() override { return SDL_GetNumAudioDevices(0); }

  void end_thread() override { SDL_TLSCleanup(); }
};

}  // namespace

AudioBackend& sdl_audio_backend() {
  static SdlAudioBackend backend;
  return backend;
}

}  // namespace sim
