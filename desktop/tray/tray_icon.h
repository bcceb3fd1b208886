#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/tray/menu_entries.h"
#include "desktop/tray/notifier_hosts.h"
#include "desktop/tray/notifier_item.h"
#include "desktop/tray/notifier_offer.h"
#include "desktop/tray/tray_icon_theme.h"

class QMenu;
class QObject;
class QSystemTrayIcon;
class QTimer;

// The program's icon in the panel's tray and its context menu, opened from
// the icon and from a right click on the character. The menu the program
// draws is built fresh each time from a snapshot of the program's state; a
// panel that shows the icon over D-Bus (StatusNotifier) reads a menu of its
// own from the item instead, built from the same table and kept current.
// Main thread only.
namespace tavik {

class SelectionWatch;

inline constexpr int32_t kFaceWidth = 38;
inline constexpr int32_t kFaceHeight = 25;

// The character's face for the menu's header: columns 13 to 50 and rows
// 33 to 57 of a frame 64 pixels wide, RGB565 widened to 0xffRRGGBB where
// the alpha is full, transparent elsewhere. Empty for any other frame.
std::vector<uint32_t> face_crop(const std::vector<uint16_t>& colour,
                                const std::vector<uint8_t>& alpha, int32_t width, int32_t height);

// Fills an empty menu from the model; each command item carries its
// command id as data. Exposed for tests.
void fill_menu(QMenu& menu, const MenuModel& model, int32_t dpi);

class TrayIcon {
 public:
  TrayIcon();
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Makes the icon once the session bus answers (within a second), so
  // never at once; false only when that is impossible. The toolkit decides as it makes
  // the icon, for the whole run, whether it serves it to a StatusNotifier
  // host over D-Bus; such an icon gets the program's menu. Otherwise it is an embedded icon: without a tray host yet it
  // tries again four times, 3 s apart; on X11 it then says so once
  // (on_no_host) and still hands the icon to any tray host that starts
  // later, or starts again, for as long as the program runs. A
  // StatusNotifier host then gets an item of the program's own, and the
  // embedded icon goes while that host shows it; when it no longer does,
  // the icon is tried again as at the start, and the lack of a tray said
  // again if it had been shown since.
  // asked_ms: when the program asked for the icon; the toolkit's item is
  // timed from then.
  bool create(const std::string& title, uint32_t asked_ms);
  // Shows a new icon (2 normal, 3 waiting, 4 hidden) and tooltip when
  // either changed, and brings the panel's menu up to date.
  void update(int32_t icon_id, const std::string& tooltip);
  // Builds and runs the menu at the screen point, then hands the chosen
  // command on. Dropped while a menu is open.
  void show_menu(int32_t x, int32_t y);
  // Closes an open menu, as if nothing was chosen.
  void close_menu();
  // Takes the icon off the panel; its folder of pictures goes with the
  // process's end, by path.
  void remove();

  std::function<MenuModel()> model_callback;
  // click_time: the X server's time of the click that chose the command in
  // the menu drawn here; 0 for a panel's menu and the icon's own clicks.
  std::function<void(int32_t id, uint32_t click_time)> command_callback;
  std::function<void()> on_no_host;
  // A tray host came after on_no_host was said, and shows the icon now.
  std::function<void()> on_host_came;

  // The icon exists once the toolkit has asked the bus for a host.
  bool made() const { return icon_ != nullptr; }
  // How long the last offer to a StatusNotifier host took to go out from
  // what called for it (the program asking for the icon, a host's arrival,
  // a retry); -1 before the first.
  int64_t offer_wait_ms() const;

  int32_t icon_id = 2;
  std::string tooltip;
  bool shown = false;
  bool no_host_said = false;
  int32_t tries = 0;
  int32_t adds = 0;
  bool menu_open = false;
  MenuModel model;
  int32_t dpi = 96;
  int32_t menu_mode = 1;
  bool panel_menu = false;  // the toolkit serves the icon and its menu over D-Bus
  bool bus_shown = false;   // a StatusNotifier host shows the program's own item

 private:
  void make_icon(const std::string& title, uint32_t asked_ms);
  void serve_panel_menu();
  void add();
  void show_icon();
  void came_after_hint();
  void watch_hosts();
  void host_changed(bool owned);
  void sync_panel_menu();
  void run_panel_command(int32_t id);
  void make_theme();
  void make_theme_soon();
  void watch_bus_hosts(const std::string& title);
  NotifierHosts::ItemState prepare_bus_item(const std::string& title);
  void bus_host_changed(bool shown);

  std::unique_ptr<QObject> making_;  // until the icon is made
  int64_t toolkit_wait_ms_ = -1;  // from asked_ms to the toolkit's item showing
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<SelectionWatch> hosts_;
  std::unique_ptr<QTimer> retry_;
  QMenu* open_menu_ = nullptr;
  std::unique_ptr<QMenu> panel_menu_;
  std::vector<MenuEntry> panel_entries_;
  // For a StatusNotifier panel: the pictures by name, in a folder of their own.
  TrayIconTheme theme_;
  NotifierItem item_;
  NotifierHosts bus_hosts_;
};

}  // namespace tavik
