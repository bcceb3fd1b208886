#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/platform_services.h"
#include "ui/display.h"
#include "ui/runtime.h"

namespace vormelind {

// Puts the process in another system time zone for one scope.
class ScopedSystemZone {
 public:
  explicit ScopedSystemZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedSystemZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedSystemZone(const ScopedSystemZone&) = delete;
  ScopedSystemZone& operator=(const ScopedSystemZone&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

// An App over its own data folder, with the test clock stopped and the wall
// clock fixed at 14:05, so a test steps time itself. Its screen is a display
// of the App's default canvas with a buffer the tests can read.
class AppTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kStartMs = 100000;

  void SetUp() override {
    char pattern[] = "/tmp/quillop-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    sim::SimOptions& options = sim::sim_options();
    saved_dir_ = options.data_dir;
    options.data_dir = root_;
    options.clock_stopped = true;
    options.frozen_ms = kStartMs;
    options.fixed_clock = true;
    options.hour = 14;
    options.minute = 5;
    options.brightness = 100;
  }

  void TearDown() override {
    sim::SimOptions& options = sim::sim_options();
    options.data_dir = saved_dir_;
    options.clock_stopped = false;
    options.fixed_clock = false;
    std::filesystem::remove_all(root_);
  }

  void start(bool persist = true, uint32_t seed = 7) {
    display_.set_buffer(pixels_.data(), kCanvasWidth, kCanvasHeight);
    app_->set_display(&display_);
    AppPorts ports;
    ports.seed = seed;
    ports.persist = persist;
    ports.weather = weather_fetcher_;
    ports.voice = voice_transport_;
    app_->start(ports);
  }

  void store(const std::string& key, const std::string& text) {
    ASSERT_TRUE(sim::storage_write(key, text));
  }

  std::string stored(const std::string& key) {
    std::string text;
    return sim::storage_read(key, text) ? text : std::string();
  }

  bool folder_is_empty() const { return std::filesystem::is_empty(root_); }

  static void advance(int32_t ms) { sim::advance_test_clock(ms); }

  // Lays out and draws the screen into pixels_.
  void draw() { display_.refresh_now(); }
  uint32_t pixel(int32_t x, int32_t y) const {
    return pixels_[static_cast<size_t>(y) * kCanvasWidth + static_cast<size_t>(x)];
  }

  static constexpr int32_t kCanvasWidth = 450;
  static constexpr int32_t kCanvasHeight = 600;

  HttpFetcher* weather_fetcher_ = nullptr;  // set before start
  VoiceTransport* voice_transport_ = nullptr;  // set before start
  // The screen outlives the App, whose objects live on it.
  ui::Runtime runtime_{[] { return sim::millis(); }};
  ui::Display& display_ = runtime_.create_display(kCanvasWidth, kCanvasHeight);
  std::vector<uint32_t> pixels_ =
      std::vector<uint32_t>(static_cast<size_t>(kCanvasWidth) * kCanvasHeight, 0);
  std::unique_ptr<App> app_ = std::make_unique<App>();
  std::string root_;

  std::string saved_dir_;
};

}  // namespace vormelind
