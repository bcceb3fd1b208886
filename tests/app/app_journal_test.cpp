/*
 * Drives the journal of a running App: what touches and note_journal count, what that unlocks, and
 * the album lines and evening review that come out of tick. Several tests put a journal in the
 * store before start, which reads it when persistence is on, then step the clock and compare the
 * stored text with the journal in memory. An unlock puts the accessory on and logs it at once,
 * while its announcement waits for a tick with a free bubble.
 */
#include <gtest/gtest.h>

#include "app/app_steps.h"
#include "app_fixture.h"
#include "core/accessory.h"
#include "core/settings_document.h"

namespace vormelind {
namespace {

// The fixture's fixed clock: Tuesday 2026-12-01, 14:05.
constexpr int32_t kToday = 20788;

// A visit yesterday, so that today's first visit unlocks the bow.
constexpr const char* kVisitedYesterday =
    R"({"v":1,"today":{"day":20787,"c":[1,0,0,0,0,1,0,0,0,0],"first":600},)"
    R"("total":[1,9,0,0,0,1,0,0,0,0],"days":1,"streak":1,"best":1,"last":20787,"since":20787})";

class AppJournal : public AppTest {
 protected:
  // The whole jump is seen by the App as a single tick, even one of ten minutes.
  void step(int32_t ms) {
    advance(ms);
    app_->tick();
  }

  // The line expected in the bubble: the accessory's own when its sprite is there, the general one
  // otherwise, so the tests hold with or without the sprite.
  std::string album_line(int index) const {
    const Accessory& a = accessory_table[index];
    return app_->has_accessory_sprite(index) ? a.unlock_line_en
                                             : std::string("New in the album: ") + a.name_en + "!";
  }
};

TEST_F(AppJournal, StoredFileThatIsNotAJournalIsIgnoredAndKept) {
  for (const char* text : {"{}", R"({"v":2,"bond":900})"}) {
    store("journal", text);
    // Each text needs a new App, because the journal is read in start.
    app_ = std::make_unique<App>();
    ::testing::internal::CaptureStderr();
    start();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("journal: ignoring stored file (not a journal (v1)), kept as journal-unreadable.json\n"),
              std::string::npos)
        << log;
    // The 900 in the second text must not get through from a version that was refused.
    EXPECT_EQ(app_->journal().bond, 0);
    step(1000);
    step(600000);
    EXPECT_EQ(stored("journal"), text);  // nothing lost by a misread
  }
  // The first thing counted gives the App something to save, and from then on its own journal
  // replaces the refused text.
  app_->note_journal(JournalCounter::Taps);
  step(600000);
  EXPECT_EQ(stored("journal"), app_->journal().to_json());
}

TEST_F(AppJournal, TouchesCountAsTapsOrStrokes) {
  start();
  // The first argument tells a stroke from a tap.
  app_->on_touch(false, true, 10, 20);
  app_->on_touch(true, false, 0, 0);
  app_->on_touch(true, false, 0, 0);
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Taps), 1);
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Strokes), 2);
}

TEST_F(AppJournal, OneTapOnAFreshStartIsStoredWithinTenMinutes) {
  start();
  const JournalNote note = app_->note_journal(JournalCounter::Taps);
  EXPECT_TRUE(note.first_visit);
  EXPECT_EQ(note.greeting, GreetingKind::First);
  EXPECT_TRUE(app_->present());
  step(1000);
  // A plain tap unlocks nothing, so a second later it is not stored yet.
  EXPECT_EQ(stored("journal"), "");
  step(600000);
  // The whole text is compared, so the order of the fields and the values of untouched ones are
  // fixed here too.
  EXPECT_EQ(stored("journal"),
            R"({"v":1,"today":{"day":20788,"c":[1,0,0,0,0,1,0,0,0,0],"first":605,"wx":0,"gain":5},)"
            R"("hist":[],"total":[1,0,0,0,0,1,0,0,0,0],"days":1,"streak":1,"best":1,)"
            R"("last":20788,"since":20788,"wx":0,)"
            R"("stroke_h":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
            R"("start":[9680,0],"start_n":[1,0],"bond":5,"decay":-1000000,"unlocked":0,)"
            R"("review":-1000000})");
  EXPECT_FALSE(app_->journal().dirty);
}

TEST_F(AppJournal, UnlockIsPutOnLoggedAnnouncedAndSavedWithinASecond) {
  store("journal", kVisitedYesterday);
  start();
  // Starting does not move the journal on to today; the tap below does, and as the second day in a
  // row it unlocks the bow.
  EXPECT_EQ(app_->journal().today.day, kToday - 1);
  ::testing::internal::CaptureStderr();
  const JournalNote note = app_->note_journal(JournalCounter::Taps);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "journal: unlocked bow\n");
  // Unlocks are a bit mask by accessory index: 1 is bit 0, the bow. The shown and worn masks below
  // count the same way.
  EXPECT_EQ(note.new_unlocks, 1u);
  EXPECT_EQ(app_->settings().accessories.worn, std::vector<std::string>{"bow"});
  EXPECT_EQ(app_->shown_accessories(), 1u);
  EXPECT_EQ(app_->view().renderer().worn(), 1u);

  step(1000);
  EXPECT_EQ(app_->bubble_text(), album_line(0));
  EXPECT_EQ(app_->pending_album(), 0u);
  // Saved after one second, where a plain tap waits for the ten-minute save.
  EXPECT_EQ(stored("journal"), app_->journal().to_json());
  EXPECT_FALSE(app_->journal().dirty);
}

// An unlock often comes without a touch; its announcement cheers the
// character up all the same.
TEST_F(AppJournal, TheAnnouncementMakesTheCharacterHappy) {
  store("journal", kVisitedYesterday);
  start();
  step(1000);
  ASSERT_EQ(app_->mood(), Mood::Awake);
  app_->note_journal(JournalCounter::Taps);  // counted without a touch
  step(10);
  EXPECT_EQ(app_->bubble_text(), album_line(0));
  // The announcement cheers the character up in one tick, and the mood shows in the next.
  step(10);
  EXPECT_EQ(app_->mood(), Mood::Happy);
}

TEST_F(AppJournal, TwoUnlocksAreAnnouncedOneBubbleAtATime) {
  store("journal", kVisitedYesterday);
  start();
  ::testing::internal::CaptureStderr();
  // The stored total has 9 strokes, so this one makes 10.
  app_->note_journal(JournalCounter::Strokes);  // the second day and the tenth stroke
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "journal: unlocked bow\njournal: unlocked party_hat\n");
  // Bow and party hat share no slot, so both go on.
  EXPECT_EQ(app_->settings().accessories.worn, (std::vector<std::string>{"bow", "party_hat"}));

  step(10);
  EXPECT_EQ(app_->bubble_text(), album_line(0));
  // Three seconds on, the bow's bubble still stands and the hat has to wait: mask 2 is bit 1, the
  // party hat alone.
  step(3000);
  EXPECT_EQ(app_->bubble_text(), album_line(0));
  EXPECT_EQ(app_->pending_album(), 2u);
  step(3000);  // the first bubble ends in this tick, after the journal step
  step(10);
  EXPECT_EQ(app_->bubble_text(), album_line(1));
  EXPECT_EQ(app_->pending_album(), 0u);
}

TEST_F(AppJournal, AnnouncementWaitsUntilTheBubbleHasGone) {
  store("journal", kVisitedYesterday);
  start();
  app_->note_journal(JournalCounter::Taps);
  app_->say("busy", 5000);
  step(1000);
  EXPECT_EQ(app_->pending_album(), 1u);
  // The 5000 ms bubble is over by now, but it ends after the journal step of this tick, so the
  // announcement needs the short tick that follows.
  step(5000);
  step(10);
  EXPECT_EQ(app_->pending_album(), 0u);
}

TEST_F(AppJournal, DailyReviewInTheEveningOncePerDay) {
  sim::sim_options().hour = 22;
  sim::sim_options().minute = 30;
  start();
  app_->note_journal(JournalCounter::Strokes);
  for (int i = 0; i < 3; ++i) app_->note_journal(JournalCounter::Taps);
  step(1000);
  // The three taps are counted but not named in the line.
  EXPECT_EQ(app_->bubble_text(), "Today: 1× stroked. Good night!");
  EXPECT_EQ(app_->journal().review, kToday);
  step(10000);
  step(1000);
  EXPECT_FALSE(app_->bubble_shown());
  // Even asked as a touch asks, the review is not given again on a day it has been given.
  EXPECT_FALSE(App::Steps::daily_review(*app_, true));
}

TEST_F(AppJournal, ReviewWaitsForSomeoneAndTheFreeBubble) {
  sim::sim_options().hour = 22;
  start();
  app_->note_journal(JournalCounter::Timers);
  app_->say("busy", 5000);
  step(1000);
  EXPECT_EQ(app_->bubble_text(), "busy");
  EXPECT_TRUE(App::Steps::daily_review(*app_, true));  // a touch gets it at once
  EXPECT_EQ(app_->bubble_text(), "Today: 1 timer. Good night!");
}

TEST_F(AppJournal, NoReviewLongAfterTheLastInteraction) {
  sim::sim_options().hour = 22;
  start();
  app_->note_journal(JournalCounter::Taps);
  // One millisecond past thirty minutes. The wall clock is fixed at 22 h, so the hour still fits
  // and the long absence alone holds the review back.
  advance(1800001);
  app_->tick();
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_TRUE(App::Steps::daily_review(*app_, true));
}

TEST_F(AppJournal, MemoryResetWritesTheFreshJournalAtOnce) {
  store("journal", kVisitedYesterday);
  start();
  app_->note_journal(JournalCounter::Taps);
  app_->reset_memory();
  // Compared without a step in between, so the reset itself must have written the journal.
  EXPECT_EQ(stored("journal"), Journal{}.to_json());
  EXPECT_FALSE(app_->present());
  EXPECT_EQ(app_->pending_album(), 0u);
  EXPECT_EQ(app_->shown_accessories(), 0u);
}

TEST_F(AppJournal, ShuffleShowsTheOnlyUnlockedAccessoryEveryDay) {
  store("journal", R"({"v":1,"unlocked":1})");
  start();
  Settings changed = app_->settings();
  changed.accessories.shuffle = true;
  app_->apply_settings(changed, false);
  // Without a sprite there is nothing to show, and the mask stays 0.
  const uint32_t expected = app_->has_accessory_sprite(0) ? 1u : 0u;
  EXPECT_EQ(app_->shown_accessories(), expected);
  sim::sim_options().day = 2;
  step(1000);
  // Put back by hand, because the fixture neither sets nor restores the day and a later test would
  // start on the wrong date.
  sim::sim_options().day = 1;
  EXPECT_EQ(app_->journal().today.day, kToday + 1);
  EXPECT_EQ(app_->shown_accessories(), expected);
}

TEST_F(AppJournal, WornButLockedAccessoriesStayOff) {
  start();
  Settings changed = app_->settings();
  // The fresh journal has not unlocked the crown, and the second name belongs to no accessory;
  // neither may set a bit in the mask.
  changed.accessories.worn = {"crown", "nonsense"};
  app_->apply_settings(changed, false);
  EXPECT_EQ(app_->shown_accessories(), 0u);
}

TEST_F(AppJournal, WithoutStorageNothingIsRead) {
  store("journal", kVisitedYesterday);
  start(false);
  EXPECT_EQ(app_->journal().days, 0u);
  app_->note_journal(JournalCounter::Taps);
  // A second past the ten-minute save: without storage the journal is not written either, and the
  // old text stays.
  step(601000);
  EXPECT_EQ(stored("journal"), kVisitedYesterday);
}

}  // namespace
}  // namespace vormelind
