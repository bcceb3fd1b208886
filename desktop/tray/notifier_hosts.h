#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QDBusConnection;
class QString;

// Whether a StatusNotifier host shows the program's own tray item. The bus
// says when the watcher's name gets or loses an owner and the watcher says
// when a host comes or goes, so a panel that starts after the program is
// found at once without asking over and over. The item is offered to each
// new watcher as the icon is to a new tray: up to five tries, 3 s apart.
// Main thread only.
namespace tavik {

class NotifierHosts {
 public:
  NotifierHosts();
  ~NotifierHosts();
  NotifierHosts(const NotifierHosts&) = delete;
  NotifierHosts& operator=(const NotifierHosts&) = delete;

  // Starts watching the session bus; offers at once when a watcher is there.
  void watch();
  void stop();
  bool shown() const { return shown_; }

  // Before each offer: serves the item and gives its connection and its
  // name there, which the offer names; false: nothing to offer.
  std::function<bool(QDBusConnection* bus, QString* service)> prepare;
  // A host shows the item now (true), or no longer (false).
  std::function<void(bool shown)> on_change;

 private:
  class Watch;
  void offer_anew();
  void offer();
  void offered(bool ok);
  void ask_host();
  void host_answer(bool ok, bool registered);
  void set_shown(bool shown);

  std::unique_ptr<Watch> watch_;
  bool shown_ = false;
  int32_t tries_ = 0;
  uint32_t round_ = 0;  // replies to an earlier offer are left alone
};

}  // namespace tavik
