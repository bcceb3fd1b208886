/*
 * Drives the app through simulated time and checks how timers, waiting Claude sessions and
 * calendar appointments claim the focus, the bubble, the sound, the status icon and the journal.
 * Each test starts the app in a language with the modules it needs, then feeds in a timer request,
 * a hook event or a list of appointments. These inputs are picked up by a tick, so the effects are
 * read after one. The clock moves only when a test moves it, except in the last test, which reads
 * the real wall clock.
 */
#include <gmock/gmock.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "app_fixture.h"
#include "assistant/timer_documents.h"
#include "character/sound/sound_engine.h"
#include "core/claude_words.h"
#include "core/mood_words.h"
#include "core/prop_words.h"
#include "core/sound_words.h"
#include "core/timer_words.h"
#include "core/widget_size_words.h"
#include "weather_calendar/calendar_event.h"

namespace vormelind {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr uint32_t kMinuteMs = 60000;

class AppRemindersTest : public AppTest {
 protected:
  // Claude and calendar are set explicitly, both off unless asked for, so a test sees reminders
  // only from the sources it names. The closing tick lets the app run once with these settings
  // before the test adds its input.
  void start_with(const std::string& language, bool claude = false, bool calendar = false) {
    start(false);
    Settings settings = app_->settings();
    settings.language = language;
    settings.modules.claude = claude;
    settings.modules.calendar = calendar;
    app_->apply_settings(settings, false);
    app_->tick();
  }

  // The ASSERT sits in a helper, so a refused request marks the test as failed but returns only
  // from here; the calling test carries on.
  void timer_request(const std::string& body) {
    ASSERT_TRUE(parse_timer_request(app_->timer(), body, sim::millis(), nullptr, nullptr));
  }

  // Steps the clock in one-second ticks.
  void run_seconds(int seconds) {
    // One tick per second, not one big jump, so the app sees every second and an end is noticed in
    // the tick where it falls due.
    for (int i = 0; i < seconds; ++i) {
      advance(1000);
      app_->tick();
    }
  }

  // Hands the event to the Claude state at the current time. Focus and icons follow on the next
  // tick. An empty project or message leads to the general wording.
  void hook(ClaudeHookType type, const std::string& session, const std::string& project = "",
            const std::string& message = "") {
    ClaudeEvent event;
    event.type = type;
    event.session = session;
    event.project = project;
    event.message = message;
    app_->claude().on_event(event, sim::millis());
  }
};

TEST_F(AppRemindersTest, FiveMinuteTimerEndsWithTimesUpUntilAcknowledged) {
  start_with("en");
  timer_request(R"({"action":"start","minutes":5})");
  app_->tick();
  testing::internal::CaptureStderr();
  // Five minutes are 300 s: after 299 the timer must still run, and the single second below ends
  // it.
  run_seconds(299);
  EXPECT_EQ(app_->timer().state, TimerState::Running);
  EXPECT_FALSE(app_->focus_on());
  // Stops whatever is still playing, so the timer's sound meets an idle engine.
  sound_engine().stop_all();
  run_seconds(1);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("timer: timer_done\n"));

  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "Time's up!");
  EXPECT_EQ(app_->ui_snapshot().focus_text, "Time's up!");
  // The bubble says the character's own line for it.
  EXPECT_TRUE(app_->bubble_shown());
  // The clock has not moved since the tick that ended the timer, so the bubble's 7 s can be
  // checked exactly.
  EXPECT_EQ(app_->bubble_until(), sim::millis() + 7000);
  EXPECT_EQ(app_->last_sound(), SoundId::TimerDone);
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Timers), 1);
  // The tray shows the waiting icon while the alert is pending.
  EXPECT_TRUE(app_->timer_alert_pending());
  EXPECT_TRUE(app_->timer_light_blinking());

  // The light stops after 20 s; the announcement stays until answered.
  run_seconds(20);
  EXPECT_FALSE(app_->timer_light_blinking());
  EXPECT_TRUE(app_->focus_on());

  // This only changes the timer. The focus is let go by the tick that follows.
  app_->timer().acknowledge();
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->timer_focus());
  EXPECT_FALSE(app_->timer_alert_pending());
}

TEST_F(AppRemindersTest, EndingTheFocusAcknowledgesTheAlert) {
  start_with("de");
  timer_request(R"({"action":"start","seconds":10})");
  run_seconds(10);
  ASSERT_EQ(app_->focus_owner(), "Zeit ist um!");
  // The other direction from the test above: here the touch ends the focus, and that must
  // acknowledge the timer, or the alert would stay pending with nothing on screen to answer.
  app_->on_touch(false, false, 0, 0);
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->timer_alert_pending());

  // A new start while the announcement shows clears the alert, and so the focus.
  timer_request(R"({"action":"start","seconds":10})");
  run_seconds(10);
  ASSERT_TRUE(app_->timer_focus());
  timer_request(R"({"action":"start","seconds":30})");
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->timer_focus());
}

TEST_F(AppRemindersTest, AnnouncementTextsInBothLanguages) {
  // The last field is the expected journal count: only the end of a work phase adds a pomodoro.
  // The "fr" row shows that a language without its own texts gets the German ones.
  struct Case {
    const char* language;
    TimerEvent event;
    const char* text;
    int pomodoros;
  };
  const Case cases[] = {
      {"de", TimerEvent::TimerDone, "Zeit ist um!", 0},
      {"en", TimerEvent::TimerDone, "Time's up!", 0},
      {"de", TimerEvent::WorkDone, "Pause! Steh auf", 1},
      {"en", TimerEvent::WorkDone, "Break: stand up", 1},
      {"de", TimerEvent::BreakDone, "Pause vorbei", 0},
      {"fr", TimerEvent::BreakDone, "Pause vorbei", 0},
      {"en", TimerEvent::BreakDone, "Break is over", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new app for each row, so that the focus, the bubble and the journal count of the previous
    // row cannot pass for this one's.
    app_ = std::make_unique<App>();
    start_with(c.language);
    // Calls the step directly, so no timer has to run and each event can be tested alone.
    App::Steps::on_timer_event(*app_, c.event, sim::millis());
    EXPECT_EQ(app_->focus_owner(), c.text);
    EXPECT_EQ(app_->journal().today.count(JournalCounter::Pomodoros), c.pomodoros);
    EXPECT_TRUE(app_->bubble_shown());
  }
}

TEST_F(AppRemindersTest, QuietPomodoroKeepsTheCharacterStill) {
  start_with("en");
  timer_request(R"({"action":"start","mode":"pomodoro"})");
  app_->tick();
  EXPECT_TRUE(app_->pomodoro_focus());
  EXPECT_TRUE(app_->bubble_shown());  // the one line at the start of work
  // The props are a bit mask with one bit per Prop value, so the bit is tested alone and other
  // props may be set beside it.
  EXPECT_NE(app_->current_props().props & (1u << static_cast<uint8_t>(Prop::Focus)), 0u);

  // An hour of focused work never turns sulky, and the mood phrases stay quiet.
  run_seconds(2);
  // With the 2 s above, the loop ends at 24:02 with work still running. The one further minute
  // after it takes the clock to 25:02, past the end of the phase.
  for (int minute = 0; minute < 24; ++minute) {
    advance(kMinuteMs);
    app_->tick();
    // Focus work counts as activity: each tick moves the last activity up to now, so the idle time
    // that could turn the mood never builds up.
    EXPECT_EQ(app_->mood_engine().last_activity(), sim::millis());
    EXPECT_NE(app_->mood(), Mood::Sulky);
  }
  // The line from the start of work has run out, and no other has taken its place.
  EXPECT_FALSE(app_->bubble_shown());

  // The work phase ends: the break is announced and the focus flag drops.
  advance(kMinuteMs);
  app_->tick();
  EXPECT_FALSE(app_->pomodoro_focus());
  EXPECT_EQ(app_->focus_owner(), "Break: stand up");
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Pomodoros), 1);
}

TEST_F(AppRemindersTest, PomodoroWithoutQuietIsNoFocus) {
  start_with("en");
  Settings settings = app_->settings();
  // The quiet choice sits in the options of the timer widget on a page, not in the module
  // settings, so the test has to place such a widget.
  settings.pages = {WidgetSlot{"timer", WidgetSize::Full, R"({"quiet":false})"}};
  app_->apply_settings(settings, false);
  timer_request(R"({"action":"start","mode":"pomodoro"})");
  app_->tick();
  EXPECT_FALSE(app_->pomodoro_focus());
  EXPECT_FALSE(app_->bubble_shown());
}

TEST_F(AppRemindersTest, WaitingHookHoldsTheFocusUntilNobodyWaits) {
  start_with("en", true);
  hook(ClaudeHookType::Waiting, "s1");
  app_->tick();
  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "Claude is waiting for you");
  EXPECT_EQ(app_->ui_snapshot().focus_text, "Claude is waiting for you");
  EXPECT_TRUE(app_->ui_snapshot().row_shown);

  // With more than one session waiting, the text gives their number and drops the project name.
  hook(ClaudeHookType::Waiting, "s2", "quillop");
  app_->tick();
  EXPECT_EQ(app_->focus_owner(), "2 sessions waiting");

  // Only s2 still waits now, so the text goes back from the count to a single session, this time
  // named by its project.
  hook(ClaudeHookType::Thinking, "s1");
  app_->tick();
  EXPECT_EQ(app_->focus_owner(), "Claude: quillop");

  hook(ClaudeHookType::Thinking, "s2");
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->assistant_waiting_focus());
}

// Paths that end the focus without a touch take the panel and its text with it.
TEST_F(AppRemindersTest, FocusPanelGoesWithTheFocus) {
  start_with("en", true);
  timer_request(R"({"action":"start","seconds":10})");
  run_seconds(10);
  ASSERT_EQ(app_->ui_snapshot().focus_text, "Time's up!");
  // The settings are the same as before; applying them again with the second argument true is
  // enough to end the timer's focus.
  app_->apply_settings(app_->settings(), true);
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->ui_snapshot().focus_shown);

  app_->touch_bubble();
  hook(ClaudeHookType::Waiting, "s1");
  app_->tick();
  ASSERT_TRUE(app_->ui_snapshot().focus_shown);
  Settings settings = app_->settings();
  settings.modules.claude = false;
  app_->apply_settings(settings, true);
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->ui_snapshot().focus_shown);
  // The text must be emptied as well as the panel hidden, so that no old announcement can show up
  // with a later panel.
  EXPECT_EQ(app_->ui_snapshot().focus_text, "");
}

TEST_F(AppRemindersTest, WaitingTextsInGerman) {
  start_with("de", true);
  hook(ClaudeHookType::Waiting, "s1");
  app_->tick();
  EXPECT_EQ(app_->focus_owner(), "Claude wartet auf dich");
  // The message would be the focus text if this session waited alone, as in the next test. With
  // two waiting, the count wins over it.
  hook(ClaudeHookType::Waiting, "s2", "", "Darf ich?");
  app_->tick();
  EXPECT_EQ(app_->focus_owner(), "2 Sitzungen warten");
}

TEST_F(AppRemindersTest, DismissedWaitingFocusStaysAwayUntilANewWait) {
  start_with("en", true);
  hook(ClaudeHookType::Waiting, "s1", "", "Allow edit?");
  app_->tick();
  ASSERT_EQ(app_->focus_owner(), "Allow edit?");
  app_->on_touch(false, false, 0, 0);
  // The session is still waiting after the touch. Two ticks show that the dismissal holds and the
  // next tick does not simply raise the focus again.
  app_->tick();
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_TRUE(app_->assistant_dismissed());

  // A new waiting session lifts the dismissal. The count includes s1, which was dismissed but
  // never answered.
  hook(ClaudeHookType::Waiting, "s2");
  app_->tick();
  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "2 sessions waiting");
}

TEST_F(AppRemindersTest, SwitchingTheModuleOffReleasesTheFocus) {
  start_with("en", true);
  hook(ClaudeHookType::Waiting, "s1");
  app_->tick();
  ASSERT_TRUE(app_->focus_on());
  Settings settings = app_->settings();
  settings.modules.claude = false;
  app_->apply_settings(settings, false);
  app_->tick();
  EXPECT_FALSE(app_->focus_on());
  // Switching off also forgets the sessions, so switching on again would not bring back an old
  // wait.
  EXPECT_TRUE(app_->claude().sessions.empty());
  EXPECT_FALSE(app_->ui_snapshot().row_shown);
}

TEST_F(AppRemindersTest, DrinkReminderAfterTheStretchOfWork) {
  start_with("en", true);
  Settings settings = app_->settings();
  settings.claude.drink_after_min = 30;
  app_->apply_settings(settings, false);
  // Work reported every five minutes keeps the streak going.
  for (int minute = 0; minute < 29; ++minute) {
    // Work is reported at minutes 0, 5, 10, 15, 20 and 25. The loop covers 29 minutes without the
    // icon, and the single minute after it reaches the limit of 30.
    if (minute % 5 == 0) hook(ClaudeHookType::Writing, "s1");
    advance(kMinuteMs);
    app_->tick();
    ASSERT_NE(app_->status_icons(), 2048) << minute;
  }
  // Clears the bubble and then the sound, so that what is checked below comes from the reminder.
  app_->touch_bubble();
  app_->tick();
  sound_engine().stop_all();
  advance(kMinuteMs);
  app_->tick();
  EXPECT_EQ(app_->status_icons(), 2048);
  EXPECT_EQ(app_->last_sound(), SoundId::ClaudeDrink);
  EXPECT_TRUE(app_->bubble_shown());
  EXPECT_EQ(app_->bubble_until(), sim::millis() + 7000);

  // The icon goes after 20 s; the next reminder waits for 45 minutes.
  run_seconds(20);
  EXPECT_NE(app_->status_icons(), 2048);
  // With the 20 s above this reaches 44:20 after the reminder, just short of the 45 minutes, while
  // work goes on all the time.
  for (int minute = 0; minute < 44; ++minute) {
    if (minute % 5 == 0) hook(ClaudeHookType::Writing, "s1");
    advance(kMinuteMs);
    app_->tick();
    ASSERT_NE(app_->status_icons(), 2048) << minute;
  }
}

// An icon that has ended stays ended when the millisecond clock has run on
// 2^31 ms past its end, the program ticking all the while.
TEST_F(AppRemindersTest, EndedIconsStayEndedHalfAClockTurnLater) {
  // The texts are more than labels: the word "after" in a row with icon 2048 selects the branch
  // that first brings the icon up. The first row has no such word and takes neither branch, which
  // covers an end time that was never set.
  const struct {
    const char* what;
    uint16_t icon;
  } rows[] = {{"the drink icon, never shown", 2048},
              {"the drink icon after its 20 s", 2048},
              {"a reaction's icon after its 6 s", 128}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Repeats by hand what the fixture does between tests. The order matters: the old app is torn
    // down before it is replaced, and SetUp then works on the new one.
    TearDown();
    app_ = std::make_unique<App>();
    SetUp();
    start_with("en", true);
    Settings settings = app_->settings();
    settings.claude.drink_after_min = 30;
    settings.mood.sleep = false;  // a sleeping character shows no icon
    app_->apply_settings(settings, false);
    if (row.icon == 2048 && std::string(row.what).find("after") != std::string::npos) {
      // At most 31 one-minute steps, and it stops at the first tick that shows the icon, so the 20
      // s are counted from there.
      for (int minute = 0; minute < 31 && app_->status_icons() != 2048; ++minute) {
        if (minute % 5 == 0) hook(ClaudeHookType::Writing, "s1");
        app_->touch_bubble();
        advance(kMinuteMs);
        app_->tick();
      }
      ASSERT_EQ(app_->status_icons(), 2048);
    } else if (row.icon == 128) {
      app_->claude().push_event(ClaudeSignal::TestsPassed);
      app_->tick();
      ASSERT_EQ(app_->status_icons(), 128);
    }
    // Without sessions no new reminder can start, so an icon seen later could only be the old one
    // coming back. The 21 s outlast both the 20 s and the 6 s icons.
    app_->claude().clear();
    run_seconds(21);
    ASSERT_NE(app_->status_icons(), row.icon);
    // A 32-bit clock compared by signed difference changes sign after 2^31 ms, about 25 days, and
    // an end long past would then look as if it lay ahead. The way is split in two because 2^30
    // fits in an int32_t and 2^31 does not.
    for (int i = 0; i < 2; ++i) {  // 2^31 ms, a tick each 2^30
      advance(int32_t{1} << 30);
      app_->tick();
    }
    // Ticks on just beyond the half turn, where such a mistaken end time would show the icon
    // again.
    run_seconds(30);
    EXPECT_NE(app_->status_icons(), row.icon);
    EXPECT_TRUE(app_->claude().sessions.empty());
  }
}

TEST_F(AppRemindersTest, SessionListShowsFourSessionsAndDots) {
  start_with("en", true);
  // Five sessions for four lines: the fifth is replaced by the dots. Session c has no project and
  // is listed as "Claude", and the lines keep the order of arrival.
  hook(ClaudeHookType::Waiting, "a", "alpha");
  hook(ClaudeHookType::Building, "b", "beta");
  hook(ClaudeHookType::Reading, "c");
  hook(ClaudeHookType::Thinking, "d", "delta");
  hook(ClaudeHookType::Thinking, "e", "epsilon");
  app_->tick();
  app_->touch_bubble();
  app_->tick();
  App::Steps::say_session_list(*app_);
  EXPECT_EQ(app_->bubble_text(),
            "alpha: waiting\nbeta: building\nClaude: reading\ndelta: thinking\n…");
}

TEST_F(AppRemindersTest, TestsFailedWithTestingHiddenOnlyCounts) {
  start_with("en", true);
  Settings settings = app_->settings();
  // Takes the Testing bit out of the full mask. The bit operations are done in int, hence the cast
  // back to uint8_t.
  settings.claude.show = static_cast<uint8_t>(kShownActivityAll &
                                              ~(1u << static_cast<uint8_t>(ShownActivity::Testing)));
  app_->apply_settings(settings, false);
  app_->touch_bubble();
  app_->tick();
  app_->claude().push_event(ClaudeSignal::TestsFailed);
  app_->tick();
  // Hiding an activity affects only what is shown: the failed run still counts in the journal, but
  // brings neither bubble nor icon.
  EXPECT_EQ(app_->journal().today.count(JournalCounter::TestsFailed), 1);
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_NE(app_->status_icons(), 256);
}

TEST_F(AppRemindersTest, ActivityRemarksKeepTheirDistance) {
  start_with("en", true);
  std::vector<uint32_t> remarks;
  for (int step = 0; step < 60; ++step) {
    // Switches between two activities so that each of the 60 steps is a change that could bring a
    // remark. At 10 s a step, the run covers 600 s.
    hook(step % 2 == 0 ? ClaudeHookType::Reading : ClaudeHookType::Writing, "s1");
    run_seconds(10);
    // Every line said here lasts three seconds, so it has gone by the next change.
    if (app_->bubble_until() + 10000 > sim::millis() && app_->bubble_until() <= sim::millis() &&
        (remarks.empty() || app_->bubble_until() - 3000 != remarks.back())) {
      // Stores the start of the remark, three seconds before its end. With the clock at 50000 and
      // an end at 43000, the bubble ended within the last 10 s and 40000 is stored. The comparison
      // with the last entry keeps one remark from being stored twice.
      remarks.push_back(app_->bubble_until() - 3000);
    }
  }
  // With fewer than two remarks the loop below would compare nothing and pass without a check.
  ASSERT_GE(remarks.size(), 2u);
  for (size_t i = 1; i < remarks.size(); ++i) EXPECT_GE(remarks[i] - remarks[i - 1], 90000u);
  // Half of the changes at most: far fewer than the 60 changes.
  EXPECT_LE(remarks.size(), 7u);
}

class AppCalendarTest : public AppRemindersTest {
 protected:
  // The calendar is given the address of the member, not of the argument, because callers pass
  // temporary lists. A second call replaces the list in the same place.
  void simulate(const std::vector<CalendarEvent>& events) {
    events_ = events;
    app_->calendar().set_simulated(&events_);
  }
  // Times are in seconds since the epoch. Each appointment lasts 1800 s, half an hour, which the
  // last test relies on for one that is already over.
  CalendarEvent at(int64_t start, const std::string& title) {
    CalendarEvent event;
    event.start = start;
    event.end = start + 1800;
    event.title = title;
    return event;
  }
  std::vector<CalendarEvent> events_;
};

TEST_F(AppCalendarTest, TwoAppointmentsAtOneStartGiveOneReminder) {
  start_with("en", false, true);
  const int64_t now = app_->utc_now();
  // 14:05 now; both at 14:15, inside the 15 minutes of lead time.
  simulate({at(now + 600, "Dentist"), at(now + 600, "Call")});
  sound_engine().stop_all();
  testing::internal::CaptureStderr();
  run_seconds(2);
  // Two appointments and two ticks, but one line: they share one reminder, and it is not repeated.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "calendar: soon\n");
  EXPECT_TRUE(app_->focus_on());
  // Only the time in front and the " +1" at the end are checked, so either title may lead.
  EXPECT_THAT(app_->focus_owner(), EndsWith(" +1"));
  EXPECT_EQ(app_->focus_owner().rfind("14:15 ", 0), 0u) << app_->focus_owner();
  EXPECT_EQ(app_->last_sound(), SoundId::Calendar);
  EXPECT_TRUE(app_->bubble_shown());

  // At the start: one bubble, one appointment in the journal, and the start
  // takes the reminder ahead of it down.
  app_->touch_bubble();
  // Sets the wall clock from 14:05 to 14:15 by hand, which is the start of both appointments.
  sim::sim_options().minute = 15;
  testing::internal::CaptureStderr();
  run_seconds(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "calendar: start\n");
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Appointments), 1);
  EXPECT_TRUE(app_->bubble_shown());
  EXPECT_EQ(app_->bubble_until(), sim::millis() + 4500);
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->reminder_shown());
}

TEST_F(AppCalendarTest, TouchForgetsTheSoonReminder) {
  start_with("en", false, true);
  Settings settings = app_->settings();
  settings.calendar.lead_min = 5;
  app_->apply_settings(settings, false);
  const int64_t now = app_->utc_now();
  // 120 s ahead is inside the 5 minutes of lead time, so the reminder is due at once.
  simulate({at(now + 120, "Standup")});
  run_seconds(2);
  ASSERT_EQ(app_->focus_owner(), "14:07 Standup");
  // Touching ends the focus: the reminder is only forgotten.
  app_->on_touch(false, false, 0, 0);
  // The appointment is still ahead and inside the lead time, so these ticks would show the
  // reminder again if it had not been marked as dealt with.
  run_seconds(2);
  EXPECT_FALSE(app_->reminder_shown());
  EXPECT_FALSE(app_->focus_on());
}

TEST_F(AppCalendarTest, AppointmentWithoutTitleDuringFocusWorkIsQuiet) {
  start_with("en", false, true);
  timer_request(R"({"action":"start","mode":"pomodoro"})");
  app_->tick();
  app_->touch_bubble();
  app_->tick();
  const int64_t now = app_->utc_now();
  // Due in 300 s, so at 14:10. With no title, the panel falls back to the word "Appointment".
  simulate({at(now + 300, "")});
  testing::internal::CaptureStderr();
  sound_engine().stop_all();
  run_seconds(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "calendar: soon (quiet)\n");
  // The two states differ on purpose: the quiet reminder appears in the panel but does not take
  // the focus, so the work phase goes on without sound or bubble.
  EXPECT_FALSE(app_->focus_on());
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_TRUE(app_->ui_snapshot().focus_shown);
  EXPECT_EQ(app_->ui_snapshot().focus_text, "14:10 Appointment");
}

TEST_F(AppCalendarTest, DeletedAppointmentEndsItsReminder) {
  start_with("de", false, true);
  const int64_t now = app_->utc_now();
  simulate({at(now + 600, "Zahnarzt")});
  run_seconds(2);
  ASSERT_EQ(app_->focus_owner(), "14:15 Zahnarzt");
  // The appointment vanishes before its start, and the reminder must go with it instead of
  // standing until 14:15.
  simulate({});
  run_seconds(2);
  EXPECT_FALSE(app_->focus_on());
}

// The system's clock, not the settings' zone, says when an appointment is due:
// the same appointment is announced at the same moment in any system zone,
// with its start in the system's local time.
TEST_F(AppCalendarTest, RemindersComeAtTheSameMomentInAnySystemZone) {
  // Lets the app read the real clock, since the fixed one would not depend on the system's zone.
  sim::sim_options().fixed_clock = false;
  for (const char* zone_name : {"UTC", "America/New_York"}) {
    SCOPED_TRACE(zone_name);
    // Declared before the app is made, so the app lives in this zone from its start, and limited
    // to one pass of the loop.
    ScopedSystemZone zone(zone_name);
    app_ = std::make_unique<App>();
    start_with("en", false, true);
    // The real clock may read any hour; without quiet hours the reminder
    // speaks up at night as well.
    Settings settings = app_->settings();
    settings.mood.night_start_hour = settings.mood.night_end_hour;
    app_->apply_settings(settings, false);
    // 240 s ahead of the real time. Lunch then starts at now - 3000 s and, being 1800 s long,
    // ended at now - 1200 s.
    const auto start = static_cast<int64_t>(std::time(nullptr)) + 240;
    const std::time_t start_t = static_cast<std::time_t>(start);
    std::tm local{};
    localtime_r(&start_t, &local);
    char clock_text[8];
    // The hour has no leading zero, as in 9:05, and must match the app's own format. The longest
    // text, such as 23:59, fits in the 8 bytes.
    std::snprintf(clock_text, sizeof clock_text, "%d:%02d", local.tm_hour, local.tm_min);

    // Ended twenty minutes ago, so never due; and four minutes ahead.
    simulate({at(start - 3240, "Lunch"), at(start, "Standup")});
    testing::internal::CaptureStderr();
    run_seconds(2);
    // Exactly one line, so the finished lunch gives no reminder of its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "calendar: soon\n");
    EXPECT_EQ(app_->focus_owner(), std::string(clock_text) + " Standup");
  }
}

}  // namespace
}  // namespace vormelind
