#include "desktop/tray/tray_icon.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "core/platform_services.h"
#include "desktop/tray/menu_commands.h"
#include "desktop/process/runtime_files.h"
#include "desktop/process/single_instance.h"
#include "desktop/tray/menu_glyphs.h"
#include "desktop/tray/tray_pictures.h"
#include "desktop/window/x11_user_time.h"
#include "desktop/window/x11_window.h"

namespace tavik {

namespace {

constexpr int32_t kLargeFaceDpi = 168;
// The panel scales the glyphs of the menu it draws for itself.
constexpr int32_t kPanelMenuDpi = 96;
// Longer than the character takes to come out.
constexpr uint32_t kBusAnswerMs = 1000;

QImage to_image(const GlyphImage& glyph) {
  QImage image(glyph.width, glyph.height, QImage::Format_ARGB32);
  for (int32_t y = 0; y < glyph.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int32_t x = 0; x < glyph.width; ++x) row[x] = glyph.pixels[static_cast<size_t>(y * glyph.width + x)];
  }
  return image;
}

// Qt lines the item texts up by itself, so only the glyph's own square of
// the common-width bitmap is kept.
QIcon glyph_icon(MenuGlyph glyph, int32_t dpi) {
  GlyphImage bitmap = menu_item_bitmap(glyph, dpi);
  int32_t side = bitmap.height;
  QImage image = to_image(bitmap).copy((bitmap.width - side) / 2, 0, side, side);
  return QIcon(QPixmap::fromImage(image));
}

// Room for the face at its own size, and the glyphs unscaled beside it.
class MenuStyle final : public QProxyStyle {
 public:
  explicit MenuStyle(int32_t icon_px) : icon_px_(icon_px) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_SmallIconSize) return icon_px_;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  int32_t icon_px_;
};

QIcon face_icon(const MenuModel& model, int32_t dpi) {
  if (model.face.empty() || model.face_width <= 0 || model.face_height <= 0) return {};
  int32_t scale = dpi < kLargeFaceDpi ? 1 : 2;
  GlyphImage face;
  face.width = model.face_width * scale;
  face.height = model.face_height * scale;
  face.pixels.resize(static_cast<size_t>(face.width) * static_cast<size_t>(face.height));
  for (int32_t r = 0; r < face.height; ++r) {
    for (int32_t c = 0; c < face.width; ++c) {
      face.pixels[static_cast<size_t>(r * face.width + c)] =
          model.face[static_cast<size_t>(c / scale + model.face_width * (r / scale))];
    }
  }
  return QIcon(QPixmap::fromImage(to_image(face)));
}

QIcon entry_icon(const MenuEntry& entry, int32_t dpi) {
  return entry.has_glyph ? glyph_icon(entry.glyph, dpi) : QIcon();
}

void add_entries(QMenu& menu, const std::vector<MenuEntry>& entries, int32_t dpi) {
  QActionGroup* radios = nullptr;
  for (const MenuEntry& entry : entries) {
    QString label = QString::fromStdString(entry.text);
    if (entry.kind == MenuEntry::Kind::separator) {
      menu.addSeparator();
    } else if (entry.kind == MenuEntry::Kind::submenu) {
      add_entries(*menu.addMenu(entry_icon(entry, dpi), label), entry.items, dpi);
    } else {
      QAction* action = menu.addAction(entry_icon(entry, dpi), label);
      action->setData(entry.id);
      action->setEnabled(entry.enabled);
      action->setCheckable(entry.radio);
      action->setChecked(entry.checked);
      if (entry.header) menu.setDefaultAction(action);  // drawn bold
      if (entry.radio) {
        if (radios == nullptr) radios = new QActionGroup(&menu);
        radios->addAction(action);
      }
    }
    if (!entry.radio) radios = nullptr;
  }
}

// The panel holds on to the items it was given, so they are changed in
// place: only what really changed goes out over the bus.
void update_entries(QMenu& menu, const std::vector<MenuEntry>& before,
                    const std::vector<MenuEntry>& now, int32_t dpi) {
  QList<QAction*> actions = menu.actions();
  size_t count = std::min({before.size(), now.size(), static_cast<size_t>(actions.size())});
  for (size_t i = 0; i < count; ++i) {
    const MenuEntry& entry = now[i];
    QAction* action = actions[static_cast<qsizetype>(i)];
    if (entry.kind == MenuEntry::Kind::separator) continue;
    action->setText(QString::fromStdString(entry.text));
    action->setEnabled(entry.enabled);
    action->setChecked(entry.checked);
    if (entry.glyph != before[i].glyph) action->setIcon(entry_icon(entry, dpi));
    if (action->menu() != nullptr) update_entries(*action->menu(), before[i].items, entry.items, dpi);
  }
}

void for_each_command(const QMenu& menu, const std::function<void(QAction&)>& visit) {
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      for_each_command(*action->menu(), visit);
    } else if (!action->isSeparator()) {
      visit(*action);
    }
  }
}

// The icon drawn for exactly the size asked: the toolkit would scale one
// picture smoothly into a blur. A StatusNotifier panel gets every size it
// is offered; an embedded icon is painted at its slot's size, and in a slot
// larger than every drawing the largest stands unscaled in the middle.
class TrayIconEngine final : public QIconEngine {
 public:
  explicit TrayIconEngine(int32_t icon_id) : icon_id_(icon_id) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    int32_t side = std::min(rect.width(), rect.height());
    QImage image = to_image(tray_picture(icon_id_, static_cast<int32_t>(side * ratio), false));
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPoint(rect.x() + (rect.width() - side) / 2,
                              rect.y() + (rect.height() - side) / 2),
                       image);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    return QPixmap::fromImage(to_image(tray_picture(icon_id_, square_side(size))));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return {square_side(size), square_side(size)};
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int32_t side : kTrayIconSizes) sizes.append(QSize(side, side));
    return sizes;
  }
  QIconEngine* clone() const override { return new TrayIconEngine(icon_id_); }
  QString key() const override { return QStringLiteral("quillop_tray"); }

 private:
  static int32_t square_side(const QSize& size) {
    return std::max(1, std::min(size.width(), size.height()));
  }

  int32_t icon_id_;
};

QIcon tray_qicon(int32_t icon_id) { return QIcon(new TrayIconEngine(icon_id)); }

}  // namespace

std::vector<uint32_t> face_crop(const std::vector<uint16_t>& colour,
                                const std::vector<uint8_t>& alpha, int32_t width, int32_t height) {
  constexpr int32_t kFrameWidth = 64;
  constexpr int32_t kFaceLeft = 13;
  constexpr int32_t kFaceTop = 33;
  std::vector<uint32_t> face;
  size_t needed = static_cast<size_t>(kFrameWidth) * static_cast<size_t>(kFaceTop + kFaceHeight);
  if (width != kFrameWidth || height < kFaceTop + kFaceHeight || colour.size() < needed ||
      alpha.size() < needed) {
    return face;
  }
  face.reserve(kFaceWidth * kFaceHeight);
  for (int32_t r = 0; r < kFaceHeight; ++r) {
    for (int32_t c = 0; c < kFaceWidth; ++c) {
      size_t at = static_cast<size_t>((kFaceTop + r) * kFrameWidth + kFaceLeft + c);
      if (alpha[at] != 255) {
        face.push_back(0);
        continue;
      }
      uint32_t red = (colour[at] >> 11) & 0x1f;
      uint32_t green = (colour[at] >> 5) & 0x3f;
      uint32_t blue = colour[at] & 0x1f;
      face.push_back(0xff000000u | ((red << 3 | red >> 2) << 16) | ((green << 2 | green >> 4) << 8) |
                     (blue << 3 | blue >> 2));
    }
  }
  return face;
}

void fill_menu(QMenu& menu, const MenuModel& model, int32_t dpi) {
  int32_t face_px = kFaceHeight * (dpi < kLargeFaceDpi ? 1 : 2);
  auto* style = new MenuStyle(std::max(face_px, menu_item_bitmap(MenuGlyph::Quit, dpi).height));
  style->setParent(&menu);
  menu.setStyle(style);
  add_entries(menu, menu_entries(model), dpi);
  QIcon face = face_icon(model, dpi);
  if (!face.isNull() && menu.defaultAction() != nullptr) menu.defaultAction()->setIcon(face);
}

TrayIcon::TrayIcon() = default;
TrayIcon::~TrayIcon() = default;

bool TrayIcon::create(const std::string& title, uint32_t asked_ms) {
  tooltip = title;
  // The toolkit's StatusNotifier item gives a panel the application's name
  // as its title.
  QGuiApplication::setApplicationName(QString::fromStdString(title));
  // Off X11 (the offscreen platform) no tray can show an icon: the
  // toolkit's would only try to connect to a signal that platform lacks.
  if (!on_x11()) return true;
  making_ = std::make_unique<QObject>();
  auto make = [this, title, asked_ms] {
    if (making_ == nullptr) return;
    making_.release()->deleteLater();
    make_icon(title, asked_ms);
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QTimer::singleShot(0, making_.get(), make);
    return true;
  }
  // The toolkit's calls to the bus wait on it and hold the main thread, 25 s
  // each on a bus that stalls: they start once the bus has answered a
  // question of the program's own, or after kBusAnswerMs without an answer,
  // when the character has come out.
  QDBusMessage question = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  question << QStringLiteral("org.kde.StatusNotifierWatcher");
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(question, static_cast<int>(kBusAnswerMs)),
                                           making_.get());
  QObject::connect(call, &QDBusPendingCallWatcher::finished, [make](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    make();
  });
  return true;
}

void TrayIcon::make_icon(const std::string& title, uint32_t asked_ms) {
  // Here the toolkit asks the bus for a StatusNotifier host, once for the
  // run, and makes its icon an item on the bus for one, else an embedded
  // icon. Its answer alone counts: asked apart, the bus could answer the
  // program otherwise.
  icon_ = std::make_unique<QSystemTrayIcon>(tray_qicon(icon_id));
  icon_->setToolTip(QString::fromStdString(tooltip));
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Context) {
                       QPoint at = QCursor::pos();
                       show_menu(at.x(), at.y());
                     } else if (reason == QSystemTrayIcon::Trigger && command_callback) {
                       command_callback(command_id(MenuCommand::bring_back), 0);
                     }
                   });
  retry_ = std::make_unique<QTimer>();
  retry_->setSingleShot(true);
  // A coarse timer may fire up to 5 % early: the tries are 3000 ms apart.
  retry_->setTimerType(Qt::PreciseTimer);
  QObject::connect(retry_.get(), &QTimer::timeout, [this] { add(); });
  // What the toolkit made shows as the icon does: its item is on the bus
  // from then on, registered with the watcher. An embedded icon shows
  // only in a tray.
  icon_->show();
  panel_menu = NotifierItem::toolkit_serves();
  if (panel_menu) {
    toolkit_wait_ms_ = static_cast<int64_t>(sim::millis() - asked_ms);
    serve_panel_menu();
    // The toolkit offers its item again to each watcher that comes; the
    // embedding trays are no concern of such an icon.
    show_icon();
    make_theme_soon();
    return;
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) icon_->hide();
  watch_hosts();
  // A StatusNotifier panel is offered an item of the program's own.
  if (hosts_ != nullptr) watch_bus_hosts(title);
  add();
}

// Only the toolkit's item is given a menu: the embedded icon would open it
// by itself, beside the one drawn here.
void TrayIcon::serve_panel_menu() {
  panel_menu_ = std::make_unique<QMenu>();
  sync_panel_menu();
  for_each_command(*panel_menu_, [this](QAction& action) {
    int32_t id = action.data().toInt();
    QObject::connect(&action, &QAction::triggered, [this, id] { run_panel_command(id); });
  });
  // Set once it is whole: the toolkit mirrors the submenus it finds now.
  // Before any panel reads the item: the bus's calls wait for this turn's
  // end.
  icon_->setContextMenu(panel_menu_.get());
}

void TrayIcon::add() {
  if (icon_ == nullptr || bus_shown) return;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    show_icon();
    return;
  }
  ++tries;
  if (tries < kTrayAddTries) {
    retry_->start(kTrayRetryMs);
    return;
  }
  // Only X11 has tray hosts to wait for; off it there is nothing to say.
  if (hosts_ == nullptr || no_host_said) return;
  no_host_said = true;
  sim::log_printf("tray: no tray host; right-clicking the character opens the menu\n");
  if (on_no_host) on_no_host();
}

void TrayIcon::show_icon() {
  retry_->stop();
  icon_->setIcon(tray_qicon(icon_id));
  icon_->setToolTip(QString::fromStdString(tooltip));
  if (!icon_->isVisible()) icon_->show();
  if (panel_menu && !item_.take_over(theme_.folder(), icon_id, tooltip)) {
    sim::log_printf("tray: the panel's item stays the toolkit's own\n");
  }
  ++adds;
  shown = true;
  if (!no_host_said) return;
  sim::log_printf("tray: a tray host came; the icon is in it now\n");
  came_after_hint();
}

// The hint no longer holds; should the icon be lost for good later, it is
// said again.
void TrayIcon::came_after_hint() {
  no_host_said = false;
  if (on_host_came) on_host_came();
}

// Tray hosts own the screen's tray selection; the X server says when its
// owner changes, so a host that starts late or again is found at once
// without asking over and over.
void TrayIcon::watch_hosts() {
  if (!on_x11()) return;
  hosts_ = std::make_unique<SelectionWatch>();
  if (!hosts_->watch(x11_screen_selection("_NET_SYSTEM_TRAY_S"),
                     [this](bool owned) { host_changed(owned); })) {
    hosts_.reset();
  }
}

void TrayIcon::host_changed(bool owned) {
  if (icon_ == nullptr) return;
  if (!owned) {
    // Said only when it took the icon with it.
    if (!bus_shown) sim::log_printf("tray: the tray host left\n");
    return;
  }
  // One icon only: the StatusNotifier panel keeps it.
  if (bus_shown) return;
  // A new host knows nothing of the icon: it is handed over again.
  if (shown) icon_->hide();
  shown = false;
  show_icon();
}

void TrayIcon::watch_bus_hosts(const std::string& title) {
  bus_hosts_.prepare = [this, title](QDBusConnection* bus, QString* service) {
    NotifierHosts::ItemState state = prepare_bus_item(title);
    if (state != NotifierHosts::ItemState::ready) return state;
    *bus = *item_.own_connection();
    *service = item_.own_service();
    return state;
  };
  item_.on_own_made = [this](bool made) { bus_hosts_.item_made(made); };
  bus_hosts_.on_change = [this](bool now) { bus_host_changed(now); };
  bus_hosts_.watch();
}

void TrayIcon::make_theme() {
  std::string runtime = runtime_folder();
  // The end, from whichever thread, removes the folder: not while it is made.
  const RuntimeWrite write;
  if (runtime.empty() || !write.allowed() || !theme_.create(tray_icon_folder(runtime))) {
    sim::log_printf("tray: no folder for the icon's pictures; the panel gets them only as"
                    " pictures\n");
  }
}

// The pictures by name follow the offer: writing them takes a while, and
// the panel has the item's own pictures meanwhile.
void TrayIcon::make_theme_soon() {
  if (!theme_.folder().empty() || retry_ == nullptr) return;
  QTimer::singleShot(0, retry_.get(), [this] {
    if (!theme_.folder().empty()) return;
    make_theme();
    item_.set_look(theme_.folder(), icon_id, tooltip);
  });
}

// Made when a panel first asks for it, not for one that may never come;
// the first offer starts making it and goes out once it is made.
NotifierHosts::ItemState TrayIcon::prepare_bus_item(const std::string& title) {
  if (!item_.serve_own(title)) return NotifierHosts::ItemState::making;
  item_.on_activate = [this] {
    if (command_callback) command_callback(command_id(MenuCommand::bring_back), 0);
  };
  item_.on_context_menu = [this](int32_t x, int32_t y) { show_menu(x, y); };
  item_.menu().on_command = [this](int32_t id) { run_panel_command(id); };
  item_.set_look(theme_.folder(), icon_id, tooltip);
  sync_panel_menu();
  make_theme_soon();
  return NotifierHosts::ItemState::ready;
}

int64_t TrayIcon::offer_wait_ms() const {
  return panel_menu ? toolkit_wait_ms_ : bus_hosts_.offer_wait_ms();
}

void TrayIcon::bus_host_changed(bool now) {
  bus_shown = now;
  if (now) {
    retry_->stop();
    // Never two icons: the embedded one goes.
    if (shown) icon_->hide();
    shown = true;
    ++adds;
    if (no_host_said) came_after_hint();
    return;
  }
  shown = false;
  // An embedding tray that is there takes the icon back; without one, the
  // no-tray hint once the tries are over. One that comes later is told by
  // the X server; the watcher's next host gets the item again.
  tries = 0;
  add();
}

void TrayIcon::sync_panel_menu() {
  bool own = item_.own_connection() != nullptr;
  if ((panel_menu_ == nullptr && !own) || !model_callback) return;
  std::vector<MenuEntry> entries = menu_entries(model_callback());
  if (own) {
    item_.menu().set_entries(std::move(entries));
    return;
  }
  if (panel_entries_.empty()) {
    add_entries(*panel_menu_, entries, kPanelMenuDpi);
  } else if (entries != panel_entries_) {
    update_entries(*panel_menu_, panel_entries_, entries, kPanelMenuDpi);
  }
  panel_entries_ = std::move(entries);
}

void TrayIcon::run_panel_command(int32_t id) {
  if (command_callback) command_callback(id, 0);
  sync_panel_menu();
}

void TrayIcon::update(int32_t new_icon_id, const std::string& new_tooltip) {
  sync_panel_menu();
  if (new_icon_id == icon_id && new_tooltip == tooltip) return;
  bool icon_changed = new_icon_id != icon_id;
  icon_id = new_icon_id;
  tooltip = new_tooltip;
  item_.set_icon(icon_id);
  item_.set_tooltip(tooltip);
  if (!shown || icon_ == nullptr || bus_shown) return;
  if (icon_changed) icon_->setIcon(tray_qicon(icon_id));
  icon_->setToolTip(QString::fromStdString(tooltip));
}

void TrayIcon::show_menu(int32_t x, int32_t y) {
  if (menu_open || !model_callback) return;
  menu_open = true;
  model = model_callback();
  QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  dpi = screen != nullptr ? static_cast<int32_t>(screen->logicalDotsPerInch()) : 96;
  QMenu menu;
  fill_menu(menu, model, dpi);
  open_menu_ = &menu;
  // The shell's loop timer keeps ticking inside the menu's own loop.
  QAction* chosen = menu.exec(QPoint(x, y));
  // The toolkit's latest event is the click that chose the item.
  const uint32_t click_time = x11_event_time();
  open_menu_ = nullptr;
  menu_open = false;
  if (chosen == nullptr) return;
  int32_t id = chosen->data().toInt();
  if (id > 0 && command_callback) command_callback(id, click_time);
}

void TrayIcon::close_menu() {
  if (open_menu_ != nullptr) open_menu_->close();
}

void TrayIcon::remove() {
  making_.reset();
  bus_hosts_.stop();
  item_.release();
  if (icon_ != nullptr) icon_->hide();
  hosts_.reset();
  retry_.reset();
  icon_.reset();
  panel_menu_.reset();
  shown = false;
}

}  // namespace tavik
