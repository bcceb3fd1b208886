/*
 * Checks AppDevice as a layer over a started App and a network port. The port gives fixed answers
 * and counts connects and restarts, so a test can tell that a call reached it. Settings go in
 * through the device and are read back from the App, and reports filled by the device are compared
 * with the App's own state.
 */
#include <string>
#include <vector>

#include "app/app_device.h"
#include "app_fixture.h"
#include "core/build_id.h"
#include "core/settings_document.h"

namespace vormelind {
namespace {

// A network port that counts what it is asked to do.
class RecordingPort : public NetworkPort {
 public:
  NetworkStatus status() const override {
    NetworkStatus status;
    status.hostname = "device";
    return status;
  }
  // Replaces the list instead of appending, so the caller finds one entry whatever it passed in.
  bool scan(std::vector<NetworkEntry>& results) override {
    results = {{"cafe", -40, true}};
    return true;
  }
  void connect() override { ++connects; }
  void restart() override { ++restarts; }
  bool update_supported() const override { return true; }
  const char* platform_name() const override { return "device"; }
  // Always fails with a reason, so a test can see both the result and the text come through; error
  // may be null.
  bool rollback(std::string* error) override {
    if (error != nullptr) *error = "no_other_image";
    return false;
  }

  int connects = 0;
  int restarts = 0;
};

// The base class has built app_ before device_ takes its pointer, and port_ is declared ahead of
// device_ for the same reason. SetUp starts that same App.
class AppDeviceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
  }

  RecordingPort port_;
  AppDevice device_{app_.get(), &port_};
};

TEST_F(AppDeviceTest, NetworkCallsGoToThePort) {
  EXPECT_EQ(device_.network_status().hostname, "device");
  std::vector<NetworkEntry> found;
  EXPECT_TRUE(device_.scan_networks(found));
  EXPECT_EQ(found.size(), 1u);
  device_.connect_network();
  device_.restart();
  EXPECT_EQ(port_.connects, 1);
  EXPECT_EQ(port_.restarts, 1);
  EXPECT_STREQ(device_.platform_name(), "device");
  EXPECT_TRUE(device_.update_supported());
  std::string error;
  EXPECT_FALSE(device_.firmware_rollback(&error));
  EXPECT_EQ(error, "no_other_image");
}

TEST_F(AppDeviceTest, SettingsAreAnnouncedUnlessCredentialsChange) {
  struct Case {
    const char* what;
    void (*change)(Settings&);
    bool announced;
  };
  const Case cases[] = {
      {"volume", [](Settings& s) { s.volume = 11; }, true},
      {"wifi name", [](Settings& s) { s.wifi.ssid = "home"; }, false},
      {"wifi password", [](Settings& s) { s.wifi.password = "secret"; }, false},
      {"password hash", [](Settings& s) { s.security.password_hash = "ab"; }, false},
  };
  for (const Case& c : cases) {
    // A new App for each row, so a bubble left by the row before cannot count. device_ was built
    // on the App destroyed here, so the row makes a device of its own.
    app_ = std::make_unique<App>();
    start();
    AppDevice device(app_.get(), &port_);
    Settings next = device.settings();
    c.change(next);
    device.apply_settings(next);
    EXPECT_EQ(app_->bubble_shown(), c.announced) << c.what;
    // Both documents are written with the same flag, so a setting lost or altered on the way shows
    // up as a difference even in the rows that stay silent.
    EXPECT_EQ(write_settings(app_->settings(), true), write_settings(next, true)) << c.what;
  }
}

TEST_F(AppDeviceTest, FactoryResetRestartsThroughThePort) {
  Settings next = device_.settings();
  // Set first so that the reset has a change to undo.
  next.volume = 11;
  device_.apply_settings(next);
  device_.factory_reset();
  EXPECT_EQ(device_.settings().volume, Settings{}.volume);
  EXPECT_EQ(port_.restarts, 1);
}

TEST_F(AppDeviceTest, AnswersFromTheApp) {
  EXPECT_STREQ(device_.mood_name(), "awake");
  // These compare addresses: the device must hand out the App's own objects, and a copy would
  // fail.
  EXPECT_EQ(device_.timer(), &app_->timer());
  EXPECT_EQ(device_.claude(), &app_->claude());
  EXPECT_EQ(device_.home_assistant(), &app_->home_assistant());
  EXPECT_EQ(device_.calendar(), &app_->calendar());
  EXPECT_EQ(device_.music(), &app_->music());
  EXPECT_EQ(device_.journal(), &app_->journal());
  EXPECT_EQ(device_.voice(), nullptr);  // started without a voice transport
  EXPECT_FALSE(device_.adult_locked());
  EXPECT_FALSE(device_.fireworks_active());
  EXPECT_STREQ(device_.build_id(), kBuildId);
  EXPECT_EQ(device_.now_ms(), sim::millis());
  EXPECT_EQ(device_.free_heap(), 0u);

  // Code 0 turns the focus on under the given name; code 1 ends it and needs no name.
  device_.event(0, "Claude");
  EXPECT_EQ(app_->focus_owner(), "Claude");
  device_.event(1, nullptr);
  EXPECT_FALSE(app_->focus_on());
}

TEST_F(AppDeviceTest, WeatherReportComesFromTheService) {
  WeatherReport report;
  ASSERT_TRUE(device_.weather(report));
  EXPECT_EQ(report.status, WeatherStatus::Off);
  EXPECT_EQ(report.provider, "MET Norway");
  EXPECT_EQ(report.age_s, -1);
  EXPECT_EQ(report.next_fetch_s, 0u);

  std::string error;
  ASSERT_TRUE(apply_weather_spec(*app_, "snow,temp=-3", error));
  app_->tick();
  ASSERT_TRUE(device_.weather(report));
  EXPECT_EQ(report.status, WeatherStatus::Simulated);
  EXPECT_EQ(report.now.condition, WeatherCondition::Snow);
  // -3 is exact in a float, so plain equality holds.
  EXPECT_EQ(report.now.temperature_c, -3.0f);
  EXPECT_EQ(report.outfit.props, app_->outfit().props);
}

TEST_F(AppDeviceTest, AudioReportLeavesTheLastEventAloneBeforeAnySoundEvent) {
  AudioReport report;
  // Marker values that a write would replace; finding them again proves both fields were left
  // alone.
  report.last_event = "unchanged";
  report.last_event_age_s = 77;
  EXPECT_TRUE(device_.audio(report));
  EXPECT_TRUE(report.speaker);
  EXPECT_TRUE(report.microphone);
  EXPECT_EQ(report.last_event, "unchanged");
  EXPECT_EQ(report.last_event_age_s, 77u);
}

}  // namespace
}  // namespace vormelind
