// The timer and the Pomodoro cycle as the character lives them: the end of
// every phase is announced and held in the focus until the user answers it,
// the status light blinks meanwhile, and a focused work phase keeps the
// character still.
#include "app/app_steps.h"
#include "core/deadline.h"
#include "core/platform_services.h"

namespace vormelind {
namespace {

constexpr uint32_t kTimerLineMs = 7000;
constexpr uint32_t kFocusStartLineMs = 3500;
// A work phase older than this was not started just now, so it gets no line.
constexpr uint32_t kFocusStartWindowMs = 1499;
constexpr uint32_t kBlinkMs = 20000;
constexpr uint32_t kBlinkPhaseMs = 250;
constexpr int kFocusStartLine = 0;

struct TimerAnnouncement {
  const char* de;
  const char* en;
  int line;
};

}  // namespace

bool App::Steps::pomodoro_focus_now(const App& app) {
  return app.timer_.phase == TimerPhase::Work && app.timer_.state == TimerState::Running &&
         app.timer_.config.quiet;
}

void App::Steps::update_timer(App& app, uint32_t now_ms) {
  app.timer_.update(now_ms);
  for (TimerEvent event = app.timer_.pop_event(); event != TimerEvent::None;
       event = app.timer_.pop_event()) {
    on_timer_event(app, event, now_ms);
  }

  if (app.timer_focus_) {
    if (app.focus_on_ && app.focus_owner_ == app.timer_focus_text_) {
      if (app.timer_.alert == TimerEvent::None) {
        set_focus(app, false, nullptr);
        release_timer_focus(app);
      }
    } else {
      // The user ended the focus: that answers the alert.
      if (!app.focus_on_) app.timer_.acknowledge();
      release_timer_focus(app);
    }
  }

  if (app.timer_light_blinking_) {
    if (deadline_reached(now_ms, app.timer_blink_end_ms_)) {
      app.timer_light_blinking_ = false;
      update_status_led(app);
    } else if (const int32_t phase = static_cast<int32_t>((now_ms / kBlinkPhaseMs) % 2);
               phase != app.timer_blink_phase_) {
      app.timer_blink_phase_ = phase;
      if (phase == 1) {
        sim::set_led_rgb(60, 40, 0);
      } else {
        sim::set_led_rgb(0, 0, 0);
      }
    }
  }

  const bool focus = pomodoro_focus_now(app);
  // Focused work never counts as being left alone.
  if (focus) app.mood_engine_.touch_activity(now_ms);
  if (focus == app.pomodoro_focus_) return;
  app.pomodoro_focus_ = focus;
  update_status_led(app);
  app.view_.set_props(app.current_props(), now_ms);
  if (focus && app.timer_.elapsed_ms(now_ms) <= kFocusStartWindowMs && app.current_page_ == 0) {
    app.say(timer_line(app, kFocusStartLine), kFocusStartLineMs);
  }
}

void App::Steps::release_timer_focus(App& app) {
  app.timer_focus_ = false;
  app.timer_light_blinking_ = false;
  update_status_led(app);
}

void App::Steps::on_timer_event(App& app, TimerEvent event, uint32_t now_ms) {
  static constexpr TimerAnnouncement kAnnouncements[] = {
      {"Zeit ist um!", "Time's up!", 2},
      {"Pause! Steh auf", "Break: stand up", 3},
      {"Pause vorbei", "Break is over", 4},
  };
  if (event == TimerEvent::None) return;
  const size_t index = static_cast<size_t>(event) - 1;
  if (index >= std::size(kAnnouncements)) return;
  const TimerAnnouncement& announcement = kAnnouncements[index];
  if (event == TimerEvent::TimerDone) app.note_journal(JournalCounter::Timers);
  if (event == TimerEvent::WorkDone) app.note_journal(JournalCounter::Pomodoros);

  sim::log_printf("timer: %s\n", timer_event_name(event));
  wake(app, EventSource::Timer);
  if (app.current_page_ != 0) app.show_page(0);

  app.pomodoro_focus_ = pomodoro_focus_now(app);
  app.view_.set_props(app.current_props(), now_ms);

  app.timer_focus_text_ = app.settings_.language == "en" ? announcement.en : announcement.de;
  set_focus(app, true, app.timer_focus_text_.c_str());
  app.timer_focus_ = true;

  app.view_.animator().hop(now_ms);
  play_sound(app, SoundId::TimerDone);

  app.timer_blink_phase_ = -1;
  app.timer_blink_end_ms_ = now_ms + kBlinkMs;
  app.timer_light_blinking_ = true;

  app.say(timer_line(app, announcement.line), kTimerLineMs);
  app.skip_mood_phrase_ = true;
}

}  // namespace vormelind
