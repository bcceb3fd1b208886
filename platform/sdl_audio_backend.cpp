#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/audio_backend.h"
#include "platform/shared_library.h"

namespace sim {
namespace {

constexpr int kRate = 16000;
// Output callbacks of 64 ms: with 16 ms a sound server wakes itself and
// SDL's thread about 60 times a second while the device is open (and a
// graph server shrinks its period for every client to match). A sound
// starts at most one callback later. Capture keeps the small frames.
constexpr Uint16 kOutputSamples = 1024;
constexpr Uint16 kCaptureSamples = 256;
constexpr char kSdlLibrary[] = "libSDL2-2.0.so.0";
constexpr char kAlsaLibrary[] = "libasound.so.2";
// Sound servers first: ALSA straight to a card is the last resort.
constexpr char kDriverOrder[] = "pulseaudio,pipewire,alsa";

// The SDL calls the backend makes, loaded with the library when the first
// sound is about to play: SDL and its closure cost nothing before.
struct SdlCalls {
  decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
  decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
  decltype(&SDL_WasInit) was_init = nullptr;
  decltype(&SDL_OpenAudioDevice) open_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_device = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_TLSCleanup) tls_cleanup = nullptr;
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_GetNumAudioDevices) device_count = nullptr;
};

bool load_sdl(SdlCalls& sdl) {
  void* library = open_shared_library(kSdlLibrary);
  if (library == nullptr) return false;
  return bind_symbol(library, "SDL_InitSubSystem", sdl.init_subsystem) &&
         bind_symbol(library, "SDL_QuitSubSystem", sdl.quit_subsystem) &&
         bind_symbol(library, "SDL_WasInit", sdl.was_init) &&
         bind_symbol(library, "SDL_OpenAudioDevice", sdl.open_device) &&
         bind_symbol(library, "SDL_PauseAudioDevice", sdl.pause_device) &&
         bind_symbol(library, "SDL_CloseAudioDevice", sdl.close_device) &&
         bind_symbol(library, "SDL_GetError", sdl.get_error) &&
         bind_symbol(library, "SDL_TLSCleanup", sdl.tls_cleanup) &&
         bind_symbol(library, "SDL_SetHint", sdl.set_hint) &&
         bind_symbol(library, "SDL_GetNumAudioDevices", sdl.device_count);
}

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints every failed probe of a missing card to the error stream,
// which is the log; SDL loads the same library later and keeps the handler.
void silence_alsa() {
  void* library = open_shared_library(kAlsaLibrary);
  if (library == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  SetHandler set_handler = nullptr;
  if (bind_symbol(library, "snd_lib_error_set_handler", set_handler)) set_handler(&ignore_alsa_error);
}

class SdlAudioBackend : public AudioBackend {
 public:
  bool init() override {
    if (!load()) return false;
    // The user's own choice of driver stands.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) sdl_.set_hint(SDL_HINT_AUDIODRIVER, kDriverOrder);
    return sdl_.init_subsystem(SDL_INIT_AUDIO) == 0;
  }

  bool was_init() override { return loaded() && sdl_.was_init(SDL_INIT_AUDIO) != 0; }

  void quit() override {
    if (loaded()) sdl_.quit_subsystem(SDL_INIT_AUDIO);
  }

  uint32_t open(bool capture, AudioCallback callback, void* user_data) override {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.silence = 0;
    want.samples = capture ? kCaptureSamples : kOutputSamples;
    want.callback = callback;
    want.userdata = user_data;
    SDL_AudioSpec have{};
    return sdl_.open_device(nullptr, capture ? 1 : 0, &want, &have, 0);
  }

  void pause(uint32_t device, bool paused) override { sdl_.pause_device(device, paused ? 1 : 0); }

  void close(uint32_t device) override { sdl_.close_device(device); }

  const char* error() override { return loaded() ? sdl_.get_error() : "no SDL2 library"; }

  int output_device_count() override { return loaded() ? sdl_.device_count(0) : -1; }

  void end_thread() override {
    if (loaded()) sdl_.tls_cleanup();
  }

 private:
  bool load() {
    std::call_once(load_once_, [this] {
      silence_alsa();
      SdlCalls calls;
      if (!load_sdl(calls)) return;
      sdl_ = calls;
      loaded_.store(true);
    });
    return loaded();
  }
  bool loaded() const { return loaded_.load(); }

  std::once_flag load_once_;
  SdlCalls sdl_;  // written once, by the first thread that opens a device
  std::atomic<bool> loaded_{false};
};

}  // namespace

AudioBackend& sdl_audio_backend() {
  static SdlAudioBackend backend;
  return backend;
}

}  // namespace sim
