/*
 * Answers two questions on X11: how long ago the last input was, and when the next one comes. The
 * first is a fresh query of the screen-saver extension on each call. For the second,
 * NextInputWatch builds a Filter at its first successful arm, which sets a SYNC alarm on the
 * server's idle counter. The alarm's notice reaches on_x11_event, which destroys the alarm and
 * then runs the stored callback, so each further notice needs a new arm.
 */
#include "desktop/presence/idle_time.h"

#include <cstring>

#include "desktop/window/x11_event_filter.h"
#include "desktop/window/x11_window.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>

namespace tavik {

bool user_idle_ms(uint32_t& idle_ms) {
  Display* display = x11_display();
  if (display == nullptr) return false;
  int event_base = 0;
  int error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return false;
  XScreenSaverInfo info{};
  if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) return false;
  idle_ms = static_cast<uint32_t>(info.idle);
  return true;
}

namespace {

// The parts of SYNC's alarm notice that matter here, as the X server sends
// it (Qt hands on the raw event).
struct AlarmNotice {
  // Field order and widths are the wire's own, so fields not read here must stay as well.
  uint8_t response_type;
  uint8_t kind;
  uint16_t sequence;
  uint32_t alarm;
  int32_t counter_hi;
  uint32_t counter_lo;
  int32_t alarm_hi;
  uint32_t alarm_lo;
  uint32_t timestamp;
  uint8_t state;
};

// The server's counter of ms since the last input, or 0.
XSyncCounter idle_counter(Display* display) {
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
  if (counters == nullptr) return 0;
  XSyncCounter found = 0;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(counters[i].name, "IDLETIME") == 0) found = counters[i].counter;
  }
  // The names compared above live in this list, so it is freed only after the loop; the counter id
  // is a plain number and outlives it.
  XSyncFreeSystemCounterList(counters);
  return found;
}

}  // namespace

class NextInputWatch::Filter final : public X11EventFilter {
 public:
  // The server assigns extension event codes at run time, so the type to match is the base it gave
  // plus the alarm notice's offset.
  Filter(Display* display, int event_base, XSyncCounter counter)
      : display_(display), notify_type_(event_base + XSyncAlarmNotify), counter_(counter) {}
  ~Filter() override { disarm(); }

  bool on_x11_event(const void* event, uint8_t type) override {
    if (type != notify_type_) return false;
    const auto notice = read_as<AlarmNotice>(event);
    // The notice of the alarm's own destruction ends here too.
    if (alarm_ == 0 || notice.alarm != alarm_ || notice.state == XSyncAlarmDestroyed) return true;
    // Disarming comes first and the callback is moved to a local, so the callback may arm again:
    // the new alarm is not destroyed here, and replacing on_input does not destroy the function
    // that is running.
    disarm();
    std::function<void()> call = std::move(on_input);
    call();
    return true;
  }

  // The counter falls back to 0 at any input: it passes below 1 then.
  bool arm() {
    // An alarm already set is kept; NextInputWatch::arm has by then swapped in the new callback.
    if (alarm_ != 0) return true;
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = counter_;
    attributes.trigger.value_type = XSyncAbsolute;
    XSyncIntToValue(&attributes.trigger.wait_value, 1);
    // A transition needs a real fall, such as from 45000 to 0.
    attributes.trigger.test_type = XSyncNegativeTransition;
    // SYNC's default delta of 1 is refused together with a negative test.
    XSyncIntToValue(&attributes.delta, 0);
    attributes.events = True;
    const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue |
                               XSyncCATestType | XSyncCADelta | XSyncCAEvents;
    alarm_ = XSyncCreateAlarm(display_, mask, &attributes);
    // Without the flush the request could wait in Xlib's buffer and the alarm would not exist yet.
    XFlush(display_);
    return alarm_ != 0;
  }

  void disarm() {
    if (alarm_ == 0) return;
    XSyncDestroyAlarm(display_, alarm_);
    XFlush(display_);
    alarm_ = 0;
  }

  bool armed() const { return alarm_ != 0; }

  std::function<void()> on_input;

 private:
  Display* display_;
  int notify_type_;
  XSyncCounter counter_;
  XSyncAlarm alarm_ = 0;
};

// Defined here because the unique_ptr needs the complete Filter, which the header only declares.
NextInputWatch::NextInputWatch() = default;
NextInputWatch::~NextInputWatch() = default;

bool NextInputWatch::arm(std::function<void()> on_input) {
  if (unavailable_) return false;
  if (!filter_) {
    Display* display = x11_display();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    XSyncCounter counter = 0;
    if (display == nullptr || !XSyncQueryExtension(display, &event_base, &error_base) ||
        !XSyncInitialize(display, &major, &minor) || (counter = idle_counter(display)) == 0) {
      // Remembered for good: later calls fail at once without asking the server again.
      unavailable_ = true;
      return false;
    }
    filter_ = std::make_unique<Filter>(display, event_base, counter);
  }
  filter_->on_input = std::move(on_input);
  return filter_->arm();
}

void NextInputWatch::disarm() {
  if (filter_) filter_->disarm();
}

bool NextInputWatch::armed() const { return filter_ && filter_->armed(); }

}  // namespace tavik
