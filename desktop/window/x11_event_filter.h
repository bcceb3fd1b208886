#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace tavik {

// Sees the X server's events as Qt reads them, from construction to
// destruction. Main thread only; needs the application object.
class X11EventFilter : public QAbstractNativeEventFilter {
public:
  X11EventFilter();
  ~X11EventFilter() override;
  X11EventFilter(const X11EventFilter &) = delete;
  X11EventFilter &operator=(const X11EventFilter &) = delete;

  bool nativeEventFilter(const QByteArray &type, void *message,
                         qintptr *result) final;

protected:
  // An event and its type, with the bit that marks events sent by another
  // client cleared. True keeps it from Qt.
  virtual bool on_x11_event(const void *event, uint8_t type) = 0;

  // The event's bytes as the wire struct its type says it is.
  template <typename Notice> static Notice read_as(const void *event) {
    Notice notice;
    std::memcpy(&notice, event, sizeof notice);
    return notice;
  }
};

} // namespace tavik
