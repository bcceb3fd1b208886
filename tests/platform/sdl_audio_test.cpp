// The audio service over SDL itself; ctest runs it with the dummy driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fake_audio.h"
#include "platform/audio_service.h"

namespace sim {
namespace {

using testing::FakeSource;

// Polls up to 400 times, 5 ms apart, so it gives up after about two seconds. Needed for results
// that another thread brings about.
bool eventually(const std::function<bool()>& check) {
  for (int i = 0; i < 400; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(SdlAudio, LazyDeviceOpensRendersAndCloses) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || std::string(driver) != "dummy") GTEST_SKIP() << "needs the dummy driver";
  FakeSource source;
  // The service reads this variable by reference, so the test moves time by assigning to it and
  // never waits for real seconds.
  uint32_t now_ms = 0;
  AudioService service(sdl_audio_backend(), [&] { return now_ms; });
  service.set_source(&source);
  AudioOptions options;
  options.lazy = true;
  service.init(options);
  service.join_open_thread();  // the count at the start
  source.play_ms(60000);
  now_ms = 2000;
  service.update();
  service.join_open_thread();
  ASSERT_NE(service.output_device(), 0u);
  EXPECT_TRUE(eventually([&] { return source.rendered.load() >= 512; }));
  service.set_suspended(true);
  now_ms = 2045;
  service.update();
  EXPECT_EQ(service.output_device(), 0u);
  EXPECT_TRUE(service.record_wav());
}

TEST(SdlAudio, MissingDriverIsReportedOnceAndTheProgramGoesOn) {
  // SDL picks its driver when audio is initialised, so a name set after that would change nothing
  // here.
  if (sdl_audio_backend().was_init()) GTEST_SKIP() << "SDL audio already runs in this process";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  FakeSource source;
  uint32_t now_ms = 0;
  AudioService service(sdl_audio_backend(), [&] { return now_ms; });
  service.set_source(&source);
  AudioOptions options;
  options.lazy = true;
  ::testing::internal::CaptureStderr();
  service.init(options);
  source.play_ms(3000);
  // Runs to 6000 ms, twice the length of the sound, and joins after each update so that no attempt
  // to open is still under way at the next step.
  for (now_ms = 0; now_ms <= 6000; now_ms += 100) {
    service.update();
    service.join_open_thread();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("audio: SDL audio not available (", 0), 0u) << log;
  // The first newline being the last character proves a single line over all 61 updates.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;  // one line
  EXPECT_FALSE(source.busy());  // the sound still played out, silently
  EXPECT_EQ(service.output_device(), 0u);
  EXPECT_TRUE(service.record_wav());
  // Later tests in the same process find the dummy driver again.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace sim
