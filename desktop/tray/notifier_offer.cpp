#include "desktop/tray/notifier_offer.h"

namespace tavik {

OfferStep NotifierOffer::watcher_came() {
  // A new watcher knows no item, whatever the one before held.
  *this = NotifierOffer();
  watcher_ = true;
  return offer_unless_busy();
}

OfferStep NotifierOffer::watcher_left() {
  *this = NotifierOffer();
  return {};
}

OfferStep NotifierOffer::host_came() {
  if (!watcher_) return {};
  host_ = true;
  tries_ = 0;
  return offer_unless_busy();
}

OfferStep NotifierOffer::host_left() {
  if (!watcher_) return {};
  OfferStep step;
  step.ask_host = true;
  return step;
}

OfferStep NotifierOffer::host_answer(bool registered) {
  if (!watcher_) return {};
  bool came = registered && !host_;
  host_ = registered;
  // A retry that is due, or tries that are over, keep their course.
  if (!came || waiting_ || tries_ >= kTrayAddTries) return {};
  return offer_unless_busy();
}

OfferStep NotifierOffer::offer_answer(bool taken) {
  if (!pending_) return {};
  pending_ = false;
  if (!taken) return failed();
  listed_ = true;
  OfferStep step;
  // Taken is not shown: a watcher may be there before any host.
  step.ask_host = !host_;
  return step;
}

OfferStep NotifierOffer::offer_unanswered() {
  if (!pending_) return {};
  pending_ = false;
  unanswered_ = true;
  OfferStep step;
  step.ask_items = true;
  return step;
}

OfferStep NotifierOffer::item_missing() {
  pending_ = false;
  return {};
}

OfferStep NotifierOffer::items_listed(bool own_there) {
  if (!watcher_) return {};
  const bool unanswered = unanswered_;
  unanswered_ = false;
  if (own_there) {
    listed_ = true;
    OfferStep step;
    step.ask_host = unanswered && !host_;
    return step;
  }
  if (unanswered && !pending_ && !listed_) return failed();
  // While an offer is on its way the list may not hold it yet.
  if (pending_ || !listed_) return {};
  listed_ = false;
  // Without a host the item is offered again when one registers.
  if (!host_) return {};
  return failed();
}

OfferStep NotifierOffer::list_unread() {
  if (!unanswered_) return {};
  unanswered_ = false;
  return failed();
}

OfferStep NotifierOffer::retry_due() {
  if (!waiting_) return {};
  waiting_ = false;
  if (!watcher_) return {};
  return offer_unless_busy();
}

OfferStep NotifierOffer::offer_unless_busy() {
  if (pending_ || listed_) return {};
  waiting_ = false;
  pending_ = true;
  OfferStep step;
  step.offer = true;
  return step;
}

OfferStep NotifierOffer::failed() {
  ++tries_;
  OfferStep step;
  if (tries_ < kTrayAddTries) {
    waiting_ = true;
    step.retry = true;
  } else {
    step.gave_up = true;
  }
  return step;
}

bool is_own_item(const std::string& entry, const std::string& service,
                 const std::string& unique_name) {
  for (const std::string* name : {&service, &unique_name}) {
    if (name->empty() || entry.compare(0, name->size(), *name) != 0) continue;
    if (entry.size() == name->size()) return true;
    const char after = entry[name->size()];
    if (after == '/' || after == '@') return true;
  }
  return false;
}

}  // namespace tavik
