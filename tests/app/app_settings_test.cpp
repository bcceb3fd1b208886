/*
 * Checks how a changed settings object spreads through the app: into storage, the spoken
 * confirmation, the timer, the screen brightness and the sleep switches, and what the resets leave
 * behind. Tests take a copy of the live settings, edit it and hand it to apply_settings, whose
 * second argument decides whether the change is announced. Results are then read from the running
 * app, from the stored document or from the simulated device. A last fixture runs without storage
 * and proves that existing entries stay as they were.
 */
#include <string>

#include "app_fixture.h"
#include "assistant/timer_service.h"
#include "core/settings_document.h"
#include "core/settings_loader.h"
#include "core/widget_size_words.h"

namespace vormelind {
namespace {

class AppSettings : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
  }

  // Returns a copy, so edits have no effect on the app until they go through apply_settings.
  Settings next() const { return app_->settings(); }

  // Parses the stored document instead of asking the app, so it proves what was really saved. A
  // failed parse is reported, but the test goes on with whatever was read.
  Settings stored_settings() {
    Settings settings;
    std::string error;
    EXPECT_TRUE(parse_settings(stored("settings"), settings, &error)) << error;
    return settings;
  }
};

TEST_F(AppSettings, VolumeOnlyIsSavedAndAnnounced) {
  Settings changed = next();
  changed.volume = 25;
  app_->apply_settings(changed, true);

  EXPECT_EQ(app_->settings().volume, 25);
  EXPECT_EQ(stored_settings().volume, 25);
  EXPECT_TRUE(app_->bubble_shown());
  EXPECT_EQ(app_->bubble_text(), "All saved!");
  EXPECT_EQ(app_->bubble_until(), sim::millis() + 4500);
}

TEST_F(AppSettings, ConfirmationFollowsTheNameAndLanguage) {
  struct Case {
    const char* language;
    const char* old_name;
    const char* new_name;
    const char* line;
  };
  const Case cases[] = {
      {"en", "", "", "All saved!"},
      {"de", "", "", "Alles gespeichert!"},
      {"en", "", "Casper", "Call me Casper!"},
      {"de", "", "Casper", "Ich bin jetzt Casper!"},
      {"de", "Casper", "", "Alles gespeichert!"},
      {"en", "Casper", "Casper", "All saved!"},
      {"fr", "", "Casper", "Ich bin jetzt Casper!"},
  };
  for (const Case& c : cases) {
    Settings before = next();
    before.name = c.old_name;
    // Applied silently to set the old name for the comparison. The language is still the one of
    // the case before: "en" with Casper kept starts out in German, so its English line shows that
    // the new language counts.
    app_->apply_settings(before, false);
    Settings after = before;
    after.language = c.language;
    after.name = c.new_name;
    app_->apply_settings(after, true);
    EXPECT_EQ(app_->bubble_text(), c.line) << c.language << " '" << c.new_name << "'";
  }
}

TEST_F(AppSettings, LongNameIsCutToTheLineLimit) {
  Settings changed = next();
  changed.name = std::string(200, 'x');
  app_->apply_settings(changed, true);
  // 200 letters are more than the line holds, so the cut must land exactly on the limit. The rfind
  // from position 0 below is a starts-with test.
  EXPECT_EQ(app_->bubble_text().size(), App::kSavedLineBytes);
  EXPECT_EQ(app_->bubble_text().rfind("Call me xxx", 0), 0u);
}

TEST_F(AppSettings, WithoutAnnounceNothingIsSaid) {
  Settings changed = next();
  changed.volume = 25;
  app_->apply_settings(changed, false);
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_EQ(stored_settings().volume, 25);
}

TEST_F(AppSettings, TimerOptionsComeFromTheFirstTimerTile) {
  Settings changed = next();
  changed.pages = {WidgetSlot{"clock", WidgetSize::Full, "{\"work_min\":40}"},
                   WidgetSlot{"timer", WidgetSize::Full, "{\"work_min\":30}"},
                   WidgetSlot{"timer", WidgetSize::Full, "{\"work_min\":20}"}};
  app_->apply_settings(changed, false);
  // The clock tile's 40 is passed over and the second timer tile's 20 comes too late, leaving 30
  // minutes or 1800000 ms.
  EXPECT_EQ(app_->timer().config.work_ms, 30u * 60000);

  // The pages still hold their timer tiles, so getting 45 shows that the home slot is looked at
  // before them.
  changed.home = WidgetSlot{"timer", WidgetSize::Small, "{\"work_min\":45}"};
  app_->apply_settings(changed, false);
  EXPECT_EQ(app_->timer().config.work_ms, 45u * 60000);

  changed.home = WidgetSlot{"clock", WidgetSize::Small, "{}"};
  changed.pages.clear();
  app_->apply_settings(changed, false);
  EXPECT_EQ(app_->timer().config.work_ms, TimerOptions{}.work_ms);
}

TEST_F(AppSettings, UnchangedTimerOptionsLeaveARunningTimerAlone) {
  Settings changed = next();
  changed.pages = {WidgetSlot{"timer", WidgetSize::Full, "{\"mode\":\"timer\"}"}};
  app_->apply_settings(changed, false);
  app_->timer().set_timer(60000, sim::millis());
  app_->timer().toggle(sim::millis());
  // 1234000 ms is no whole number of minutes, so it cannot come from a work_min value and shows up
  // an overwrite at once.
  app_->timer().config.work_ms = 1234000;  // a reconfiguration would overwrite it

  changed.volume = 10;
  app_->apply_settings(changed, false);
  EXPECT_EQ(app_->timer().config.work_ms, 1234000u);
  EXPECT_EQ(app_->timer().state, TimerState::Running);

  // Only now does the timer tile itself change, which is what makes the app configure the timer
  // again.
  changed.pages[0].settings = "{\"mode\":\"timer\",\"work_min\":50}";
  app_->apply_settings(changed, false);
  EXPECT_EQ(app_->timer().config.work_ms, 50u * 60000);
}

TEST_F(AppSettings, NightDimsTheBrightness) {
  struct Case {
    int hour;
    bool night_dim;
    uint8_t brightness;
    uint8_t sent;
  };
  const Case cases[] = {
      {23, true, 80, 8}, {3, true, 80, 8}, {23, true, 5, 5},
      {23, false, 80, 80}, {7, true, 80, 80}, {14, true, 80, 80},
  };
  for (const Case& c : cases) {
    sim::sim_options().hour = c.hour;
    // Lets the app take in the new hour before the settings arrive; apply_settings then sends the
    // brightness without another tick.
    advance(250);
    app_->tick();  // reads the clock
    Settings changed = next();
    changed.mood.night_dim = c.night_dim;
    changed.brightness = c.brightness;
    app_->apply_settings(changed, false);
    // Dimming is a ceiling and not a fixed level: at 23 h a setting of 80 is sent as 8, but 5
    // stays 5.
    EXPECT_EQ(sim::sim_options().brightness, c.sent) << "hour " << c.hour;
  }
}

TEST_F(AppSettings, BrightnessFollowsTheQuietHoursWithinATick) {
  EXPECT_EQ(sim::sim_options().brightness, 80);
  sim::sim_options().hour = 23;
  advance(250);
  // No settings are applied here, so the tick alone has to notice the hour and send the lower
  // value.
  app_->tick();
  EXPECT_EQ(sim::sim_options().brightness, App::kNightBrightness);
}

TEST_F(AppSettings, FactoryResetKeepsOnlyTheNetworkName) {
  Settings changed = next();
  changed.volume = 12;
  changed.name = "Casper";
  changed.network_name = "ghosthost";
  app_->apply_settings(changed, false);
  store("journal", "{}");

  app_->factory_reset();

  Settings expected;
  expected.network_name = "ghosthost";
  // Comparing whole documents catches a leftover in whatever setting is written out, not just in
  // the volume and name changed above.
  EXPECT_EQ(stored("settings"), write_settings(expected, true));
  EXPECT_EQ(write_settings(app_->settings(), true), write_settings(expected, true));
  EXPECT_EQ(stored("journal"), "");
}

TEST_F(AppSettings, FactoryResetWithTheDefaultNetworkNameStoresNothing) {
  Settings changed = next();
  changed.volume = 12;
  app_->apply_settings(changed, false);
  // Makes sure there was a stored entry to lose, or the check after the reset would prove nothing.
  ASSERT_NE(stored("settings"), "");
  app_->factory_reset();
  EXPECT_EQ(stored("settings"), "");
  EXPECT_EQ(app_->settings().volume, Settings{}.volume);
}

TEST_F(AppSettings, MemoryResetTakesOffTheAccessories) {
  Settings changed = next();
  changed.accessories.worn = {"bow"};
  app_->apply_settings(changed, false);
  app_->reset_memory();
  // The memory reset has to change the live settings and save them too; otherwise the bow would be
  // back after the next start.
  EXPECT_TRUE(app_->settings().accessories.worn.empty());
  EXPECT_TRUE(stored_settings().accessories.worn.empty());
}

TEST_F(AppSettings, AdultAndSleepSwitchesAreCopied) {
  Settings changed = next();
  changed.adult.enabled = true;
  changed.adult.scenes = 5;
  changed.mood.sleep = false;
  changed.mood.sleep_day_min = 44;
  changed.mood.sleep_night_min = 9;
  app_->apply_settings(changed, false);
  // The running app keeps its own copies of these switches, so apply_settings has to refresh them
  // each time.
  EXPECT_TRUE(app_->adult().enabled);
  EXPECT_EQ(app_->adult().scenes, 5);
  EXPECT_FALSE(app_->adult().locked);
  EXPECT_FALSE(app_->sleep().enabled);
  EXPECT_EQ(app_->sleep().day_min, 44);
  EXPECT_EQ(app_->sleep().night_min, 9);
}

// Derives from AppTest directly, because the SetUp of AppSettings would start the app with storage
// before a test could fill the store.
class AppWithoutStorage : public AppTest {};

TEST_F(AppWithoutStorage, NothingIsWrittenOrRemoved) {
  store("settings", write_settings(Settings{}, true));
  store("journal", "{}");
  start(false);
  Settings changed = app_->settings();
  changed.volume = 3;
  changed.network_name = "ghosthost";
  app_->apply_settings(changed, false);
  // Both the change of volume and name and the reset would touch storage in a normal run, so the
  // two entries must come through each of them unchanged.
  app_->factory_reset();
  EXPECT_EQ(stored("settings"), write_settings(Settings{}, true));
  EXPECT_EQ(stored("journal"), "{}");
}

}  // namespace
}  // namespace vormelind
