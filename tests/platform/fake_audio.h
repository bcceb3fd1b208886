#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/audio_source.h"
#include "platform/audio_backend.h"

namespace sim::testing {

// An engine stand-in: plays for a number of samples and counts what it renders.
class FakeSource : public vormelind::AudioSource {
 public:
  bool busy() const override { return remaining.load() > 0; }
  bool render(int16_t* samples, uint32_t count) override {
    const bool active = remaining.load() > 0;
    for (uint32_t i = 0; i < count; ++i) {
      samples[i] = remaining.load() > 0 ? 1000 : 0;
      if (remaining.load() > 0) --remaining;
    }
    rendered += count;
    return active;
  }
  bool play_id(vormelind::SoundId) override {
    remaining = 16000;
    return true;
  }
  void play_ms(uint32_t ms) { remaining = ms * 16; }

  std::atomic<uint32_t> remaining{0};
  std::atomic<uint64_t> rendered{0};
};

// Records the device calls; starting, opening and ending can be held back
// to see the state while the helper thread is still at work.
class FakeBackend : public AudioBackend {
 public:
  bool init() override {
    wait_while(hold_init);
    inits++;
    running = init_ok;
    return init_ok;
  }
  bool was_init() override { return running; }
  void quit() override {
    wait_while(hold_quit);
    quits++;
    running = false;
  }
  uint32_t open(bool capture, AudioCallback cb, void* user_data) override {
    std::unique_lock lock(mutex);
    hold(lock, hold_open);
    opens++;
    if (!open_ok) return 0;
    const uint32_t id = next_id++;
    (capture ? capture_id : output_id) = id;
    callback = cb;
    user = user_data;
    return id;
  }
  void pause(uint32_t device, bool paused) override {
    std::lock_guard lock(mutex);
    pauses.push_back({device, paused});
  }
  void close(uint32_t device) override {
    std::unique_lock lock(mutex);
    hold(lock, hold_close);
    closed.push_back(device);
  }
  const char* error() override { return "no such device"; }
  int output_device_count() override { return output_devices; }

  void release() {
    {
      std::lock_guard lock(mutex);
      hold_open = false;
      hold_init = false;
      hold_quit = false;
      hold_close = false;
    }
    released.notify_all();
  }
  // Lets the calls held by one of the flags go on.
  void let_go(bool& held) {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    released.notify_all();
  }
  void wait_while(const bool& held) {
    std::unique_lock lock(mutex);
    hold(lock, held);
  }
  // Returns once `count` calls have been held since the start.
  void wait_until_held(int count = 1) {
    std::unique_lock lock(mutex);
    released.wait(lock, [this, count] { return holds >= count; });
  }

  std::mutex mutex;
  std::condition_variable released;  // also told when a call is held
  int holds = 0;
  bool hold_open = false;
  bool hold_init = false;
  bool hold_quit = false;
  bool hold_close = false;
  bool init_ok = true;
  bool open_ok = true;
  int output_devices = 1;
  bool running = false;
  int inits = 0;
  int quits = 0;
  int opens = 0;
  uint32_t next_id = 2;
  uint32_t output_id = 0;
  uint32_t capture_id = 0;
  AudioCallback callback = nullptr;
  void* user = nullptr;
  std::vector<std::pair<uint32_t, bool>> pauses;
  std::vector<uint32_t> closed;

 private:
  void hold(std::unique_lock<std::mutex>& lock, const bool& held) {
    if (!held) return;
    holds++;
    released.notify_all();
    released.wait(lock, [&held] { return !held; });
  }
};

}  // namespace sim::testing
