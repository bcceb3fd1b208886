#pragma once

#include <cstdint>
#include <string>

// When the program offers its own StatusNotifier item to the watcher, and
// whether a host shows it: decided from what the bus said, so the D-Bus
// code around it only asks, offers and reports.
namespace tavik {

// An addition is tried five times, 3 s apart, then not again until a host
// (a task bar, a panel) arrives anew.
inline constexpr int32_t kTrayAddTries = 5;
inline constexpr int32_t kTrayRetryMs = 3000;

// What to do after an event; nothing when all are false.
struct OfferStep {
  bool offer = false;      // register the item with the watcher now
  bool ask_host = false;   // ask the watcher whether a host is registered
  bool retry = false;      // offer again after kTrayRetryMs
  bool gave_up = false;    // the last try failed
  bool ask_items = false;  // read the watcher's list of items
};

class NotifierOffer {
 public:
  // The watcher's name got an owner, or lost it.
  OfferStep watcher_came();
  OfferStep watcher_left();
  // The watcher says a host registered, or that one went (others may stay).
  OfferStep host_came();
  OfferStep host_left();
  // The watcher's answer to whether a host is registered.
  OfferStep host_answer(bool registered);
  // The watcher's answer to the offer: taken or refused.
  OfferStep offer_answer(bool taken);
  // No answer came in time: GNOME Shell answers once its start is over,
  // holding the item meanwhile. Its list says whether the offer was taken.
  OfferStep offer_unanswered();
  // The offer never went out: there is no item to offer. Not a try; the
  // next host to arrive is offered the item anew.
  OfferStep item_missing();
  // The watcher's list of items, read after it said that one came or went
  // or after an unanswered offer: whether it holds the program's own.
  OfferStep items_listed(bool own_there);
  // The list could not be read: it says nothing of the item, and an
  // unanswered offer counts as refused.
  OfferStep list_unread();
  // The retry's time has come.
  OfferStep retry_due();

  bool watcher() const { return watcher_; }
  bool pending() const { return pending_; }
  bool waiting() const { return waiting_; }
  int32_t tries() const { return tries_; }
  bool host() const { return host_; }
  bool listed() const { return listed_; }
  bool shown() const { return watcher_ && host_ && listed_; }

 private:
  OfferStep offer_unless_busy();
  OfferStep failed();

  bool watcher_ = false;
  bool host_ = false;
  bool pending_ = false;     // an offer waits for the watcher's answer
  bool listed_ = false;      // the watcher holds the item
  bool waiting_ = false;     // a retry is due
  bool unanswered_ = false;  // the list tells what became of an unanswered offer
  int32_t tries_ = 0;        // offers the watcher refused or dropped since it or a host came
};

// Whether an entry of the watcher's list (or of its signals) names the item
// served as `service` on the connection `unique_name`: watchers give the
// name alone or followed by the object's path (GNOME Shell's with an "@"
// between), the name the item gave or the connection's own.
bool is_own_item(const std::string& entry, const std::string& service,
                 const std::string& unique_name);

}  // namespace tavik
