#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/tray/notifier_offer.h"

class QDBusConnection;
class QString;
class QVariant;

// Whether a StatusNotifier host shows the program's own tray item. The bus
// says when the watcher's name gets or loses an owner, and the watcher says
// when a host comes or goes and when an item enters or leaves its list, so
// a panel that starts after the program, or drops the item, is found at
// once without asking over and over. The decisions are NotifierOffer's;
// this only carries them out, every call without waiting for its answer.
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
  bool shown() const { return offer_.shown(); }

  // Whether the item can be offered.
  enum class ItemState { ready, making, missing };
  // Before each offer: serves the item and gives its connection and its
  // name there, which the offer names. While it is being made the offer
  // waits for item_made.
  std::function<ItemState(QDBusConnection* bus, QString* service)> prepare;
  // A host shows the item now (true), or no longer (false).
  std::function<void(bool shown)> on_change;

  // The item that was being made is ready, or could not be made.
  void item_made(bool ok);
  // How long the last offer took to go out from the event that called for
  // it (the watcher's or a host's arrival, a retry); -1 before the first.
  int64_t offer_wait_ms() const { return offer_wait_ms_; }

 private:
  class Watch;
  void apply(OfferStep step);
  void offer();
  void send_offer();
  void ask_host();
  void ask_items();
  // Reads one of the watcher's properties; an error gives an invalid value.
  void ask_property(const char* name, std::function<void(const QVariant& value)> answered);

  std::unique_ptr<Watch> watch_;
  NotifierOffer offer_;
  bool shown_ = false;  // as last told to on_change
  uint32_t round_ = 0;  // answers from before the watcher changed are left alone
  bool awaiting_item_ = false;  // the offer waits for the item to be made
  uint32_t offer_called_ms_ = 0;
  int64_t offer_wait_ms_ = -1;
};

}  // namespace tavik
