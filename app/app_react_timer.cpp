// The timer and the Pomodoro cycle as the character lives them: the end of
// every phase is announced and held in the focus until the user answers it,
// the status light blinks meanwhile, and a focused work phase keeps the
// character still.
#include "app/app.h"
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

bool App::pomodoro_focus_now() const {
  return timer_.phase == TimerPhase::Work && timer_.state == TimerState::Running &&
         timer_.config.quiet;
}

void App::update_timer(uint32_t now_ms) {
  timer_.update(now_ms);
  for (TimerEvent event = timer_.pop_event(); event != TimerEvent::None;
       event = timer_.pop_event()) {
    on_timer_event(event, now_ms);
  }

  if (timer_focus_) {
    if (focus_on_ && focus_owner_ == timer_focus_text_) {
      if (timer_.alert == TimerEvent::None) {
        set_focus(false, nullptr);
        release_timer_focus();
      }
    } else {
      // The user ended the focus: that answers the alert.
      if (!focus_on_) timer_.acknowledge();
      release_timer_focus();
    }
  }

  if (timer_light_blinking_) {
    if (deadline_reached(now_ms, timer_blink_end_ms_)) {
      timer_light_blinking_ = false;
      update_status_led();
    } else if (const int32_t phase = static_cast<int32_t>((now_ms / kBlinkPhaseMs) % 2);
               phase != timer_blink_phase_) {
      timer_blink_phase_ = phase;
      if (phase == 1) {
        sim::set_led_rgb(60, 40, 0);
      } else {
        sim::set_led_rgb(0, 0, 0);
      }
    }
  }

  const bool focus = pomodoro_focus_now();
  // Focused work never counts as being left alone.
  if (focus) mood_engine_.touch_activity(now_ms);
  if (focus == pomodoro_focus_) return;
  pomodoro_focus_ = focus;
  update_status_led();
  view_.set_props(current_props(), now_ms);
  if (focus && timer_.elapsed_ms(now_ms) <= kFocusStartWindowMs && current_page_ == 0) {
    say(timer_line(kFocusStartLine), kFocusStartLineMs);
  }
}

void App::release_timer_focus() {
  timer_focus_ = false;
  timer_light_blinking_ = false;
  update_status_led();
}

void App::on_timer_event(TimerEvent event, uint32_t now_ms) {
  static constexpr TimerAnnouncement kAnnouncements[] = {
      {"Zeit ist um!", "Time's up!", 2},
      {"Pause! Steh auf", "Break: stand up", 3},
      {"Pause vorbei", "Break is over", 4},
  };
  if (event == TimerEvent::None) return;
  const size_t index = static_cast<size_t>(event) - 1;
  if (index >= std::size(kAnnouncements)) return;
  const TimerAnnouncement& announcement = kAnnouncements[index];
  if (event == TimerEvent::TimerDone) note_journal(JournalCounter::Timers);
  if (event == TimerEvent::WorkDone) note_journal(JournalCounter::Pomodoros);

  sim::log_printf("timer: %s\n", timer_event_name(event));
  wake(EventSource::Timer);
  if (current_page_ != 0) show_page(0);

  pomodoro_focus_ = pomodoro_focus_now();
  view_.set_props(current_props(), now_ms);

  timer_focus_text_ = settings_.language == "en" ? announcement.en : announcement.de;
  set_focus(true, timer_focus_text_.c_str());
  timer_focus_ = true;

  view_.animator().hop(now_ms);
  play_sound(SoundId::TimerDone);

  timer_blink_phase_ = -1;
  timer_blink_end_ms_ = now_ms + kBlinkMs;
  timer_light_blinking_ = true;

  say(timer_line(announcement.line), kTimerLineMs);
  skip_mood_phrase_ = true;
}

}  // namespace vormelind
