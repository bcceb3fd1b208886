/*
 * Talks to the X server over the toolkit's own connection to set window hints and shapes, put
 * pictures on a window and report server events. Every path starts from `x11_display`, which gives
 * null off X11, and the calls then return early. The free functions flush their own requests,
 * while the surface queues pictures and shapes until its `flush`, so that they reach the server
 * together. Events come the other way: each nested filter is registered with the application on
 * construction, picks out the notices it cares about and calls its owner's callback. The filters
 * and the cached display rely on running on the main thread.
 */
#include "desktop/window/x11_window.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/socket.h>

#include "desktop/window/shared_pictures.h"
#include "desktop/window/x11_event_filter.h"

// After Qt: Xlib's macros (None, Bool, Status) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/shape.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace tavik {

namespace {

// The length passed to `XGetWindowProperty` counts 32-bit units, one for each atom, so a read
// returns the first 64 atoms at most.
constexpr long kMaxAtoms = 64;
// The desktop number that stands for all of them.
constexpr long kEveryDesktop = 0xFFFFFFFF;
// A request to change a window's state: take the state away, asked by an
// application (not a pager).
constexpr long kStateRemove = 0;
constexpr long kSourceApplication = 1;

// The parts of XFixes' selection notice that matter here, as the X server
// sends it (Qt hands on the raw event).
struct SelectionNotice {
  // Natural alignment already gives the wire offsets (window at 4, owner at 8, selection at 12),
  // so `read_as` can copy the struct without packing. It takes 16 of the event's 32 bytes; a field
  // added here must keep to the server's layout.
  uint8_t response_type;
  uint8_t subtype;
  uint16_t sequence;
  uint32_t window;
  // Zero when the selection has been left without an owner.
  uint32_t owner;
  uint32_t selection;
};

// The server's exposure notice as Qt hands it on (the core Expose event).
struct ExposeNotice {
  uint8_t response_type;
  uint8_t pad;
  uint16_t sequence;
  uint32_t window;
  uint16_t x;
  uint16_t y;
  uint16_t width;
  uint16_t height;
  // How many more notices of the same exposure follow. The surface's filter does not wait for it
  // to reach zero and reports each rectangle as it comes.
  uint16_t count;
};

// The server's notice of a changed property (the core PropertyNotify).
struct PropertyNotice {
  uint8_t response_type;
  uint8_t pad;
  uint16_t sequence;
  uint32_t window;
  uint32_t atom;
  uint32_t time;
  // Tells a new value from a deletion. The struct's size is rounded up to 20 bytes, still within
  // the 32 of an event.
  uint8_t state;
};

// The X connection's send buffer: a whole character window's picture.
constexpr int kSendBufferBytes = 2 * 1024 * 1024;

// Events with this bit set were sent by another client, not the server.
constexpr uint8_t kSentEventBit = 0x80;

// Xlib and xcb share one socket here. When xcb takes it over, Xlib first writes out what it holds,
// so requests keep their order across the two.
xcb_connection_t* x11_connection() {
  Display* display = x11_display();
  return display != nullptr ? XGetXCBConnection(display) : nullptr;
}

// Queued only: sent with the connection's next flush. The rectangles come
// in bands of equal top and bottom, sorted by x.
void queue_shape(xcb_connection_t* connection, xcb_window_t window, xcb_shape_kind_t kind,
                 const std::vector<MaskRect>& rects) {
  std::vector<xcb_rectangle_t> shape;
  shape.reserve(rects.size());
  for (const MaskRect& r : rects) {
    // The protocol wants a corner and a size, while a `MaskRect` holds edges with right and bottom
    // outside it: left 10 and right 30 become x 10 and width 20. Edges must fit in 16 bits, as the
    // casts drop the rest.
    shape.push_back({static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                     static_cast<uint16_t>(r.right - r.left),
                     static_cast<uint16_t>(r.bottom - r.top)});
  }
  // The banded ordering is a promise to the server, which may refuse or misread rectangles that
  // break it. An empty list is valid and leaves an empty shape: nothing drawn, or nothing that
  // takes the mouse.
  xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_YX_BANDED, window, 0,
                       0, static_cast<uint32_t>(shape.size()), shape.data());
}

void set_shape(unsigned long window, xcb_shape_kind_t kind, const std::vector<MaskRect>& rects) {
  xcb_connection_t* connection = x11_connection();
  if (connection == nullptr || window == 0) return;
  queue_shape(connection, static_cast<xcb_window_t>(window), kind, rects);
  xcb_flush(connection);
}

void clear_shape(unsigned long window, xcb_shape_kind_t kind) {
  xcb_connection_t* connection = x11_connection();
  if (connection == nullptr || window == 0) return;
  // A mask of none removes the shape altogether, so the window gets its default region back.
  // Setting an empty rectangle list instead would do the opposite and shut out the whole window.
  xcb_shape_mask(connection, XCB_SHAPE_SO_SET, kind, static_cast<xcb_window_t>(window), 0, 0,
                 XCB_NONE);
  xcb_flush(connection);
}

// The toolkit keeps the types it finds here when it sets its own.
void set_window_types(unsigned long window, std::initializer_list<const char*> names) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  // The order of the names counts: a window manager takes the first type it knows, so the special
  // ones come before the general fallback. `Atom` is as wide as a long, which is how Xlib expects
  // 32-bit property items in memory, even where a long has 64 bits.
  std::vector<Atom> types;
  for (const char* name : names) types.push_back(XInternAtom(display, name, False));
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(types.data()),
                  static_cast<int>(types.size()));
  XFlush(display);
}

}  // namespace

Display* x11_display() {
  // Asked on every present; Qt's answer costs a string and a cast, and it
  // stays the same while its application lives.
  static const QGuiApplication* asked = nullptr;
  static Display* display = nullptr;
  // Looks again only when the application object changes. Once it is destroyed the pointer is
  // null, so the cached display is dropped too; `X11Surface`'s destructor relies on that to tell
  // that the connection has gone.
  if (qGuiApp != asked) {
    asked = qGuiApp;
    display = nullptr;
    if (asked != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
      auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
      if (x11 != nullptr) display = x11->display();
    }
  }
  return display;
}

bool on_x11() { return x11_display() != nullptr; }

std::vector<unsigned long> x11_atom_list(Display* display, unsigned long window,
                                         const char* property) {
  std::vector<unsigned long> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, kMaxAtoms,
                         False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // A property of another type still makes the call succeed, with no items returned, so type and
    // format are checked before the data is read as atoms. The buffer must be freed in either
    // case.
    if (type == XA_ATOM && format == 32) {
      const auto* values = reinterpret_cast<const Atom*>(data);
      atoms.assign(values, values + count);
    }
    XFree(data);
  }
  return atoms;
}

void x11_set_showing_hints(unsigned long window) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  Atom wanted[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                   XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False),
                   XInternAtom(display, "_NET_WM_STATE_STICKY", False)};
  // The property is replaced as a whole below, so the states already there are read first and only
  // the missing ones added; nothing is lost or listed twice. Writing it directly counts only
  // before the window is mapped: afterwards a window manager expects a message, as
  // `x11_drop_attention` sends.
  std::vector<Atom> states = x11_atom_list(display, window, "_NET_WM_STATE");
  for (Atom state : wanted) {
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
  }
  // Qt keeps the states it finds here when it adds its own at mapping time.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  // A change of workspace is no reason for the character to leave: some
  // window managers go by the state, others by the desktop number.
  long every_desktop = kEveryDesktop;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(&every_desktop), 1);
  XFlush(display);
}

void x11_set_frame_extents(unsigned long window, int32_t left, int32_t right, int32_t top,
                           int32_t bottom) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  // Xlib reads 32-bit items from an array of longs. Passing the `int32_t` values directly would
  // give it the wrong stride where a long has 64 bits. The order left, right, top, bottom is the
  // property's own.
  long extents[4] = {left, right, top, bottom};
  XChangeProperty(display, window, XInternAtom(display, "_GTK_FRAME_EXTENTS", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(extents), 4);
  XFlush(display);
}

void x11_set_utility_type(unsigned long window) {
  set_window_types(window, {"_NET_WM_WINDOW_TYPE_UTILITY", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                            "_NET_WM_WINDOW_TYPE_NORMAL"});
}

void x11_set_dialog_type(unsigned long window) {
  set_window_types(window, {"_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL"});
}

void x11_drop_take_focus(unsigned long window) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  std::vector<Atom> protocols = x11_atom_list(display, window, "WM_PROTOCOLS");
  const Atom take_focus = XInternAtom(display, "WM_TAKE_FOCUS", False);
  // Moves the other protocols forward in their order: delete, take focus, ping becomes delete,
  // ping. If nothing was removed, which includes a window without the property, the function
  // returns without writing, so no needless property notice goes out.
  auto kept = std::remove(protocols.begin(), protocols.end(), take_focus);
  if (kept == protocols.end()) return;
  protocols.erase(kept, protocols.end());
  XChangeProperty(display, window, XInternAtom(display, "WM_PROTOCOLS", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(protocols.data()),
                  static_cast<int>(protocols.size()));
  XFlush(display);
}

void x11_move_window(unsigned long window, int32_t x, int32_t y) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  XMoveWindow(display, window, x, y);
  XFlush(display);
}

void x11_drop_attention(unsigned long window) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kStateRemove;
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
  event.xclient.data.l[3] = kSourceApplication;
  // The state of a mapped window belongs to the window manager, so this is a request to it rather
  // than a property write. It goes to the root window with the two substructure masks because that
  // is where a window manager listens.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

bool x11_window_origin(unsigned long window, int32_t& x, int32_t& y) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return false;
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  // Translates the window's own corner to the root, so any frame around it is counted in: a window
  // at 1, 25 inside a frame at 300, 200 gives 301, 225. This waits for the server's answer, and
  // `x` and `y` stay untouched on failure.
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                             &child)) {
    return false;
  }
  x = root_x;
  y = root_y;
  return true;
}

bool x11_pointer_button_held() {
  Display* display = x11_display();
  if (display == nullptr) return false;
  Window root = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y,
                     &mask)) {
    return false;
  }
  // The mask also carries modifier keys, so the button bits are picked out: Shift with the left
  // button reads 0x101 and leaves 0x100. The wheel, which X reports as buttons 4 and 5, does not
  // count as held.
  return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}

void x11_set_input_shape(unsigned long window, const std::vector<MaskRect>& rects) {
  set_shape(window, XCB_SHAPE_SK_INPUT, rects);
}

void x11_set_bounding_shape(unsigned long window, const std::vector<MaskRect>& rects) {
  set_shape(window, XCB_SHAPE_SK_BOUNDING, rects);
}

void x11_clear_input_shape(unsigned long window) { clear_shape(window, XCB_SHAPE_SK_INPUT); }

void x11_clear_bounding_shape(unsigned long window) { clear_shape(window, XCB_SHAPE_SK_BOUNDING); }

X11EventFilter::X11EventFilter() {
  // Registers the object before its derived part is built. That works because events reach filters
  // from the event loop on this same thread, so a derived constructor must not run an event loop.
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11EventFilter::~X11EventFilter() {
  // The application may be destroyed before a filter is; there is then nothing left to be removed
  // from.
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool X11EventFilter::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  // The first byte of any X event is its type. An Expose (12) sent by another client arrives as
  // 0x8C, and clearing the top bit gives 12 again.
  const uint8_t kind = *static_cast<const uint8_t*>(message) & ~kSentEventBit;
  return on_x11_event(message, kind);
}

// Turns the exposures of one window into calls for the lost parts, and leaves the events of other
// windows to the toolkit.
class X11Surface::Filter final : public X11EventFilter {
 public:
  Filter(unsigned long window, std::function<void(const MaskRect&)> on_expose)
      : window_(window), on_expose_(std::move(on_expose)) {}

  bool on_x11_event(const void* event, uint8_t type) override {
    if (type != Expose) return false;
    const auto notice = read_as<ExposeNotice>(event);
    if (notice.window != window_) return false;
    // From corner and size to edges: x 10, y 20, width 30, height 40 becomes 10, 20, 40, 60. The
    // sums are done as int, so they cannot wrap at 16 bits.
    on_expose_({notice.x, notice.y, notice.x + notice.width, notice.y + notice.height});
    return true;  // the toolkit's copy of the window would be stale
  }

 private:
  unsigned long window_;
  std::function<void(const MaskRect&)> on_expose_;
};

X11Surface::X11Surface() = default;

X11Surface::~X11Surface() {
  Display* display = x11_display();
  // Without the toolkit's application its connection is gone already.
  if (shared_ != nullptr && display == nullptr) shared_->connection_closed();
  shared_.reset();
  if (display != nullptr && gc_ != nullptr) XFreeGC(display, static_cast<GC>(gc_));
}

bool X11Surface::attach(unsigned long window, std::function<void(const MaskRect&)> on_expose) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  // The checks come before any member is set, so a refused window leaves the surface unattached.
  // Both depths use one 32-bit word a pixel; the depth is kept because each put must name the
  // window's own, or the server refuses it.
  if (attributes.depth != 24 && attributes.depth != 32) return false;
  depth_ = attributes.depth;
  // This connection's own mask, not that of other clients. `set_bounding_shape_quietly` changes it
  // for a moment and writes it back, which leaves other clients' events alone.
  event_mask_ = attributes.your_event_mask;
  gc_ = XCreateGC(display, window, 0, nullptr);
  shared_ = SharedPictures::attach(XGetXCBConnection(display));
  if (shared_ == nullptr) {
    // Pictures then go through the socket: with the default buffer a put of
    // a few kB often waits for the server to read the one before; the
    // system may grant less than asked, still more.
    int buffer = kSendBufferBytes;
    setsockopt(ConnectionNumber(display), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  }
  // Set only after everything else has been prepared, since `attached` and the guards of the other
  // methods go by it.
  window_ = window;
  filter_ = std::make_unique<Filter>(window, std::move(on_expose));
  return true;
}

// Needed whenever the toolkit has changed the mask: `set_bounding_shape_quietly` writes the kept
// value back, and a stale one would switch off events the toolkit has asked for since. If the
// server cannot answer, the old value stays.
void X11Surface::refresh_event_mask() {
  Display* display = x11_display();
  XWindowAttributes attributes;
  if (display == nullptr || window_ == 0) return;
  if (XGetWindowAttributes(display, window_, &attributes) != 0) {
    event_mask_ = attributes.your_event_mask;
  }
}

uint32_t* X11Surface::room(int32_t width, int32_t height) {
  room_width_ = std::max(width, 0);
  room_height_ = std::max(height, 0);
  const size_t words = static_cast<size_t>(room_width_) * static_cast<size_t>(room_height_);
  // Shared memory is tried afresh for each picture, and the program's own buffer steps in when
  // none is given. Neither path clears the words here, so the caller should write all of them.
  // Negative sizes become zero, and `put` then does nothing.
  room_ = shared_ != nullptr ? shared_->room(words * sizeof(uint32_t)) : nullptr;
  if (room_ == nullptr) {
    // Sized to exactly this picture, because `put` sends the buffer's whole size: 200 x 300 is
    // 60000 words, sent as 240000 bytes.
    own_room_.resize(words);
    room_ = own_room_.data();
  }
  return room_;
}

void X11Surface::put(int32_t x, int32_t y) {
  xcb_connection_t* connection = x11_connection();
  if (connection == nullptr || window_ == 0 || room_ == nullptr || room_width_ == 0 ||
      room_height_ == 0) {
    return;
  }
  const auto window = static_cast<xcb_window_t>(window_);
  const xcb_gcontext_t gc = XGContextFromGC(static_cast<GC>(gc_));
  // The address tells where this picture was drawn: even with sharing set up, `room` may have
  // fallen back to the program's own buffer for it.
  if (shared_ != nullptr && room_ != own_room_.data()) {
    shared_->put(window, gc, depth_, room_width_, room_height_, x, y);
  } else {
    // Sent or copied before the call returns.
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                  static_cast<uint16_t>(room_width_), static_cast<uint16_t>(room_height_),
                  static_cast<int16_t>(x), static_cast<int16_t>(y), 0,
                  static_cast<uint8_t>(depth_),
                  static_cast<uint32_t>(own_room_.size() * sizeof(uint32_t)),
                  reinterpret_cast<const uint8_t*>(room_));
  }
  // Ends the room's use: a second `put` without a new `room` does nothing, rather than sending
  // memory that may be in use or refilled.
  room_ = nullptr;
}

// Pictures and shapes go straight to the connection, past Xlib: a request
// of its own taken back from Xlib would be written at once, so a present
// would cost the server two reads.
void X11Surface::flush() {
  xcb_connection_t* connection = x11_connection();
  if (connection == nullptr) return;
  // Goes before the flush, so that anything it queues leaves in the same write.
  if (shared_ != nullptr) shared_->mark_if_due();
  xcb_flush(connection);
}

void X11Surface::set_bounding_shape_quietly(const std::vector<MaskRect>& rects) {
  xcb_connection_t* connection = x11_connection();
  if (connection == nullptr || window_ == 0) return;
  const auto window = static_cast<xcb_window_t>(window_);
  // Takes out the exposure bit alone: a mask of 0x28000 becomes 0x20000, so other notices, such as
  // those of structure changes, still arrive.
  const uint32_t quiet = static_cast<uint32_t>(event_mask_ & ~ExposureMask);
  const auto usual = static_cast<uint32_t>(event_mask_);
  // The server handles these in order: it changes the shape while this connection is not asking
  // for exposures, then restores the mask. Without the grab, another client could uncover a part
  // in between and its notice would be lost. The ungrab must stay last, and since nothing is
  // flushed here, the caller's `flush` must follow soon.
  xcb_grab_server(connection);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &quiet);
  queue_shape(connection, window, XCB_SHAPE_SK_BOUNDING, rects);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &usual);
  xcb_ungrab_server(connection);
}

void X11Surface::set_input_shape(const std::vector<MaskRect>& rects) {
  xcb_connection_t* connection = x11_connection();
  if (connection != nullptr && window_ != 0) {
    queue_shape(connection, static_cast<xcb_window_t>(window_), XCB_SHAPE_SK_INPUT, rects);
  }
}

std::string x11_screen_selection(const char* prefix) {
  Display* display = x11_display();
  // Screen 0 turns "_NET_WM_CM_S" into "_NET_WM_CM_S0". Off X11 the name still ends in 0, which
  // does no harm, as the calls that take it return false there.
  int screen = display != nullptr ? DefaultScreen(display) : 0;
  return std::string(prefix) + std::to_string(screen);
}

bool x11_selection_owned(const std::string& name) {
  Display* display = x11_display();
  if (display == nullptr) return false;
  Atom atom = XInternAtom(display, name.c_str(), False);
  // Asks the server and waits for its answer. A `SelectionWatch` reports only later changes, so
  // this gives the state to start from.
  return XGetSelectionOwner(display, atom) != 0;
}

// One filter serves all the names of a watch: it matches each notice against the list by atom, so
// a name watched twice is called back twice.
class SelectionWatch::Filter final : public X11EventFilter {
 public:
  struct Watched {
    Atom atom;
    std::function<void(bool owned)> on_change;
  };

  explicit Filter(int event_base) : event_base_(event_base) {}

  bool on_x11_event(const void* event, uint8_t type) override {
    // The server hands out an extension's event numbers when it starts, so the type is compared
    // with the base it reported, not with a constant.
    if (type != event_base_ + XFixesSelectionNotify) return false;
    const auto notice = read_as<SelectionNotice>(event);
    // A callback may add to the list; the copy keeps this loop safe.
    std::vector<Watched> now = watched;
    for (const Watched& w : now) {
      if (w.atom == notice.selection) w.on_change(notice.owner != 0);
    }
    return false;  // Qt's clipboard may want the same notices
  }

  std::vector<Watched> watched;

 private:
  int event_base_;
};

SelectionWatch::SelectionWatch() = default;
SelectionWatch::~SelectionWatch() = default;

bool SelectionWatch::watch(const std::string& name, std::function<void(bool owned)> on_change) {
  Display* display = x11_display();
  if (display == nullptr) return false;
  // Made at the first successful call and shared by later ones. XFixes requires the version
  // exchange before its other requests, so that comes before the selection is asked for.
  if (!filter_) {
    int event_base = 0;
    int error_base = 0;
    int major = 5;
    int minor = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) return false;
    XFixesQueryVersion(display, &major, &minor);
    filter_ = std::make_unique<Filter>(event_base);
  }
  Atom atom = XInternAtom(display, name.c_str(), False);
  filter_->watched.push_back({atom, std::move(on_change)});
  // The last two masks cover an owner that goes without giving the selection up, such as a manager
  // that crashes: its window is destroyed or its connection closes, and the notice then carries no
  // owner.
  XFixesSelectSelectionInput(display, DefaultRootWindow(display), atom,
                             XFixesSetSelectionOwnerNotifyMask |
                                 XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  XFlush(display);
  return true;
}

class ManageWatch::Filter final : public X11EventFilter {
 public:
  Filter(Display* display, unsigned long window, std::function<void()> on_managed)
      : display_(display),
        window_(window),
        wm_state_(XInternAtom(display, "WM_STATE", False)),
        on_managed_(std::move(on_managed)) {}

  bool on_x11_event(const void* event, uint8_t type) override {
    if (type != PropertyNotify) return false;
    const auto notice = read_as<PropertyNotice>(event);
    if (notice.window != window_ || notice.atom != wm_state_ || notice.state != PropertyNewValue) {
      return false;
    }
    // The notice says only that the property was written, so its value is read from the server
    // now. A state that has changed again since the notice is judged by its latest value.
    if (normal_state()) on_managed_();
    return false;  // the toolkit follows the state too
  }

 private:
  bool normal_state() const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool normal = false;
    // Asks for the first item alone, which holds the state; WM_STATE is also the property's own
    // type. With another type the count is zero, and the check on it keeps the data from being
    // read.
    if (XGetWindowProperty(display_, window_, wm_state_, 0, 1, False, wm_state_, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      normal = format == 32 && count == 1 && *reinterpret_cast<const long*>(data) == NormalState;
      XFree(data);
    }
    return normal;
  }

  Display* display_;
  unsigned long window_;
  Atom wm_state_;
  std::function<void()> on_managed_;
};

ManageWatch::ManageWatch() = default;
ManageWatch::~ManageWatch() = default;

bool ManageWatch::watch(unsigned long window, std::function<void()> on_managed) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return false;
  // Replaces the filter of an earlier call, so one object watches one window at a time.
  filter_ = std::make_unique<Filter>(display, window, std::move(on_managed));
  return true;
}

namespace {

// The head of an extension's event (GenericEvent), as the server sends it.
struct GenericNotice {
  uint8_t response_type;
  uint8_t extension;
  uint16_t sequence;
  uint32_t length;
  uint16_t event_type;
};

// Raw motion of every master pointer on the root, or none.
void select_raw_motion(Display* display, bool on) {
  // The mask has one bit for each event type: raw motion is 17, which needs 17 / 8 + 1 = 3 bytes.
  // Left all zero, it takes the selection back. Each call replaces what this connection selected
  // on the root for the master devices, so a further event type there would have to join this
  // mask.
  unsigned char bits[XIMaskLen(XI_RawMotion)] = {};
  if (on) XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XFlush(display);
}

}  // namespace

class PointerMoveWatch::Filter final : public X11EventFilter {
 public:
  Filter(Display* display, int opcode) : display_(display), opcode_(opcode) {}
  // Destroyed while armed, the filter must withdraw its request, or the server would go on sending
  // every move to this connection.
  ~Filter() override {
    if (armed) select_raw_motion(display_, false);
  }

  bool on_x11_event(const void* event, uint8_t type) override {
    if (type != GenericEvent) return false;
    const auto notice = read_as<GenericNotice>(event);
    // Extensions share the one generic event type and number their own events independently, so
    // both the opcode and the event number have to match.
    if (notice.extension != opcode_ || notice.event_type != XI_RawMotion) return false;
    // Moves already on their way when the watch was disarmed end here too.
    if (!armed) return true;
    // Disarmed before the callback runs, so that the callback may call `arm` again without its
    // request being undone afterwards.
    armed = false;
    select_raw_motion(display_, false);
    // Moved out of the member first: `arm` called from inside the callback assigns `on_move`,
    // which would otherwise destroy the function while it runs.
    std::function<void()> call = std::move(on_move);
    call();
    return true;  // the toolkit never asked for raw motion
  }

  bool armed = false;
  std::function<void()> on_move;

 private:
  Display* display_;
  int opcode_;
};

PointerMoveWatch::PointerMoveWatch() = default;
PointerMoveWatch::~PointerMoveWatch() = default;

bool PointerMoveWatch::arm(std::function<void()> on_move) {
  // A failure is remembered for the life of the object, so later calls return false without asking
  // the server again.
  if (unavailable_) return false;
  Display* display = x11_display();
  if (display == nullptr) {
    unavailable_ = true;
    return false;
  }
  if (!filter_) {
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    // The toolkit has agreed a version of XInput 2 on this connection
    // already; asking again for another could be refused.
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base)) {
      unavailable_ = true;
      return false;
    }
    filter_ = std::make_unique<Filter>(display, opcode);
  }
  // Arming while already armed only swaps the callback: the earlier one is dropped uncalled, and
  // no second request goes to the server.
  filter_->on_move = std::move(on_move);
  if (!filter_->armed) select_raw_motion(display, true);
  filter_->armed = true;
  return true;
}

}  // namespace tavik
