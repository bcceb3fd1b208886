#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/tray/bus_menu.h"

class QDBusConnection;
class QString;

// The toolkit's StatusNotifier item offers the tray icon only as pictures,
// which some panels scale into a blur, and no folder to look a name up in.
// This serves that item's interface in its place, on the toolkit's own
// connection and path: the same menu, clicks and texts, the pictures made
// for each size, and the icon's name with the folder of its theme (see
// tray_icon_theme.h). Main thread only.
namespace tavik {

class NotifierItem {
 public:
  NotifierItem();
  ~NotifierItem();
  NotifierItem(const NotifierItem&) = delete;
  NotifierItem& operator=(const NotifierItem&) = delete;

  // Serves the item the toolkit registered for this process's tray icon;
  // false when it has none registered. The toolkit takes its item back
  // whenever it hides the icon, so this follows every showing.
  bool take_over(const std::string& theme_folder, int32_t icon_id, const std::string& tooltip);
  // Serves an item of the program's own, on a connection and name of its
  // own, for when the toolkit made none (it decides once, at the icon's
  // making): the same properties, the menu `menu()` holds, and clicks
  // handed to on_activate and on_context_menu. True once it serves; until
  // then it is made without waiting on the bus (the connection on a
  // thread of its own), and false; on_own_made tells when that is done.
  // It goes by its connection's unique name (own_service()).
  bool serve_own(const std::string& title);
  // Whether the toolkit serves an item of its own for this process's tray
  // icon: it does so from the icon's first showing when it found a
  // StatusNotifier host as it made the icon.
  static bool toolkit_serves();
  // What a panel shows of the program's own item.
  void set_look(const std::string& theme_folder, int32_t icon_id, const std::string& tooltip);
  // The program's own item: its connection and its name there.
  const QDBusConnection* own_connection() const;
  QString own_service() const;
  BusMenu& menu() { return menu_; }
  // Tells the panel of a new state's icon (2 normal, 3 waiting, 4 hidden).
  void set_icon(int32_t icon_id);
  void set_tooltip(const std::string& tooltip);
  // Gives the path back to the toolkit's own item.
  void release();
  bool serving() const;

  std::function<void()> on_activate;
  std::function<void(int32_t x, int32_t y)> on_context_menu;
  // The program's own item is served now (true), or could not be made.
  std::function<void(bool made)> on_own_made;

 private:
  class Object;
  void own_connected(const QDBusConnection& bus, const std::string& title);
  void own_named(const QDBusConnection& bus, const std::string& title, const QString& service);
  void own_failed(const QDBusConnection& bus);
  void done_making();

  std::unique_ptr<Object> object_;
  // While the own item is made: what the connecting thread's answer checks
  // that it is still awaited.
  bool making_ = false;
  std::shared_ptr<char> making_token_;
  int own_attempts_ = 0;
  BusMenu menu_;
};

}  // namespace tavik
