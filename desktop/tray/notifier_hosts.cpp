/*
 * Turns what the session bus reports into calls on offer_ and carries out the OfferStep that comes
 * back. Watcher arrivals, host signals, the retry timer and replies all end in apply(), which sets
 * the timer, tells on_change and then sends the next call. The calls are asynchronous, so a reply
 * carries the round_ it was sent in and is dropped when that number has moved on. watch() has to
 * succeed first, since watch_ owns the timers and the calls in flight. An offer runs through
 * prepare and may pause there until item_made() resumes it.
 */
#include "desktop/tray/notifier_hosts.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QTimer>

#include <string>
#include <utility>

#include "core/platform_services.h"

namespace tavik {

namespace notifier_hosts_wire {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace notifier_hosts_wire

// What the bus tells, and the retry timer; the calls in flight end with it.
class NotifierHosts::Watch {
 public:
  Watch()
      : owner(notifier_hosts_wire::kService, QDBusConnection::sessionBus(),
              QDBusServiceWatcher::WatchForOwnerChange) {
    retry.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the offers are 3000 ms apart.
    retry.setTimerType(Qt::PreciseTimer);
    // A zero interval fires on the next pass of the event loop, and start() on a running timer
    // only restarts it. Three item signals handled in one pass therefore end in a single
    // ask_items().
    for (QTimer* relay : {&host_came, &host_left, &items_changed}) {
      relay->setSingleShot(true);
      relay->setInterval(0);
    }
  }

  QDBusServiceWatcher owner;
  QTimer retry;
  // The watcher's signals reach a timer's slot, a receiver the bus can call
  // without a class of our own; what an item signal names is read from the
  // watcher's list instead, and a burst of them is read once.
  QTimer host_came;
  QTimer host_left;
  QTimer items_changed;
  QObject calls;  // parent of the calls in flight
  // The item last offered: its name, and its connection's own.
  std::string service;
  std::string unique_name;
};

NotifierHosts::NotifierHosts() = default;
NotifierHosts::~NotifierHosts() = default;

// A second call while watching does nothing. Without a session bus watch_ stays null, so a later
// call can try again.
void NotifierHosts::watch() {
  if (watch_ != nullptr) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  watch_ = std::make_unique<Watch>();
  QObject::connect(&watch_->owner, &QDBusServiceWatcher::serviceOwnerChanged,
                   [this](const QString&, const QString&, const QString& now) {
                     // Raised before apply(), so that the calls this step sends belong to the new
                     // round while replies from the previous owner are dropped. A name that passes
                     // straight from one owner to another has a non-empty new owner and counts as
                     // an arrival.
                     ++round_;
                     apply(now.isEmpty() ? offer_.watcher_left() : offer_.watcher_came());
                   });
  QObject::connect(&watch_->retry, &QTimer::timeout, [this] { apply(offer_.retry_due()); });
  QObject::connect(&watch_->host_came, &QTimer::timeout,
                   [this] { apply(offer_.host_came()); });
  QObject::connect(&watch_->host_left, &QTimer::timeout,
                   [this] { apply(offer_.host_left()); });
  QObject::connect(&watch_->items_changed, &QTimer::timeout, [this] { ask_items(); });
  const std::pair<const char*, QTimer*> signals_heard[] = {
      {"StatusNotifierHostRegistered", &watch_->host_came},
      {"StatusNotifierHostUnregistered", &watch_->host_left},
      {"StatusNotifierItemRegistered", &watch_->items_changed},
      {"StatusNotifierItemUnregistered", &watch_->items_changed},
  };
  // From any sender: naming the watcher would make the toolkit ask for its
  // owner and wait for the answer. Each signal only makes this ask again.
  for (const auto& [name, timer] : signals_heard) {
    // start() takes no arguments, so whatever the signal carries is dropped on the way to the
    // timer.
    bus.connect(QString(), notifier_hosts_wire::kPath, notifier_hosts_wire::kInterface,
                QString::fromLatin1(name), timer, SLOT(start()));
  }
  // A watcher that was there first: asked once, without waiting for it.
  QDBusMessage has_owner = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  has_owner << notifier_hosts_wire::kService;
  // If the owner changes before this reply comes, that handler has already raised round_ and the
  // reply is ignored; otherwise one arrival would be counted twice.
  uint32_t round = round_;
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(has_owner), &watch_->calls);
  QObject::connect(call, &QDBusPendingCallWatcher::finished,
                   [this, round](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     QDBusPendingReply<bool> reply = *done;
                     if (round != round_ || reply.isError() || !reply.value()) return;
                     ++round_;
                     apply(offer_.watcher_came());
                   });
}

// Dropping watch_ ends the timers and the calls in flight, and the decisions start afresh. shown_
// is cleared without a call to on_change, so a caller that stops has to update its own state. The
// callbacks stay set for another watch().
void NotifierHosts::stop() {
  watch_.reset();
  ++round_;
  offer_ = NotifierOffer();
  shown_ = false;
  awaiting_item_ = false;
}

// The calls go out last because offer() can come back into apply() when the item is missing. By
// then shown_ is up to date, so the inner run doesn't announce the same change again.
void NotifierHosts::apply(OfferStep step) {
  // A requested retry restarts the full interval. Without one, a running timer is left alone only
  // while offer_ still waits for it.
  if (step.retry) {
    watch_->retry.start(kTrayRetryMs);
  } else if (!offer_.waiting()) {
    watch_->retry.stop();
  }
  if (step.gave_up) {
    sim::log_printf("tray: the StatusNotifier watcher kept no item after %d tries\n",
                    static_cast<int>(kTrayAddTries));
  }
  bool now = offer_.shown();
  if (now != shown_) {
    shown_ = now;
    if (now) {
      sim::log_printf("tray: a StatusNotifier host shows the icon\n");
    } else if (!offer_.watcher()) {
      // The causes are tested from the outside in: no watcher, then no host, and what remains is a
      // list without the item.
      sim::log_printf("tray: the StatusNotifier watcher left\n");
    } else if (!offer_.host()) {
      sim::log_printf("tray: the StatusNotifier host left\n");
    } else {
      sim::log_printf("tray: the StatusNotifier host dropped the icon\n");
    }
    if (on_change) on_change(now);
  }
  if (step.ask_host) ask_host();
  if (step.ask_items) ask_items();
  if (step.offer) offer();
}

// The time is taken here and not in send_offer(), so an offer resumed by item_made() counts the
// making of the item in its wait.
void NotifierHosts::offer() {
  offer_called_ms_ = sim::millis();
  send_offer();
}

// Reports that no offer is waiting for are ignored. On success send_offer() asks prepare again,
// which should then answer ready.
void NotifierHosts::item_made(bool ok) {
  if (!awaiting_item_) return;
  awaiting_item_ = false;
  // The watcher may have gone meanwhile, or come anew with an offer of its own.
  if (watch_ == nullptr || !offer_.pending()) return;
  if (ok) {
    send_offer();
  } else {
    apply(offer_.item_missing());
  }
}

// An unset prepare counts as a missing item. While the item is being made nothing is sent and
// offer_ isn't told; item_made() picks the offer up again.
void NotifierHosts::send_offer() {
  QDBusConnection bus(QString{});
  QString service;
  ItemState state = prepare ? prepare(&bus, &service) : ItemState::missing;
  // Out on the item's own event, not on the retry's schedule.
  awaiting_item_ = state == ItemState::making;
  if (state != ItemState::ready) {
    if (state == ItemState::missing) apply(offer_.item_missing());
    return;
  }
  offer_wait_ms_ = static_cast<int64_t>(sim::millis() - offer_called_ms_);
  // Both names are kept for ask_items(), which has to recognise the item in the watcher's list.
  watch_->service = service.toStdString();
  watch_->unique_name = bus.baseService().toStdString();
  QDBusMessage message = QDBusMessage::createMethodCall(
      notifier_hosts_wire::kService, notifier_hosts_wire::kPath, notifier_hosts_wire::kInterface,
      QStringLiteral("RegisterStatusNotifierItem"));
  message << service;
  uint32_t round = round_;
  // Sent over the item's own connection, so the watcher sees that connection as the sender.
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(message), &watch_->calls);
  QObject::connect(call, &QDBusPendingCallWatcher::finished,
                   [this, round](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     if (round != round_) return;
                     // No reply in time leaves open whether the watcher took the item, so it is
                     // reported apart from a refusal.
                     const QDBusError::ErrorType error = done->error().type();
                     if (done->isError() &&
                         (error == QDBusError::NoReply || error == QDBusError::Timeout)) {
                       apply(offer_.offer_unanswered());
                     } else {
                       apply(offer_.offer_answer(!done->isError()));
                     }
                   });
}

// The callback runs at most once, and not at all if the round has changed by the time the reply
// comes.
void NotifierHosts::ask_property(const char* name,
                                 std::function<void(const QVariant& value)> answered) {
  QDBusMessage message = QDBusMessage::createMethodCall(
      notifier_hosts_wire::kService, notifier_hosts_wire::kPath,
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  message << notifier_hosts_wire::kInterface << QString::fromLatin1(name);
  uint32_t round = round_;
  auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message),
                                           &watch_->calls);
  QObject::connect(call, &QDBusPendingCallWatcher::finished,
                   [this, round, answered](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     if (round != round_) return;
                     QDBusPendingReply<QDBusVariant> reply = *done;
                     answered(reply.isError() ? QVariant() : reply.value().variant());
                   });
}

void NotifierHosts::ask_host() {
  ask_property("IsStatusNotifierHostRegistered", [this](const QVariant& value) {
    // An invalid value converts to false, so a failed read counts as no host.
    apply(offer_.host_answer(value.toBool()));
  });
}

void NotifierHosts::ask_items() {
  ask_property("RegisteredStatusNotifierItems", [this](const QVariant& value) {
    // A failed read differs from an empty list: the first goes to list_unread(), the second ends
    // in items_listed(false).
    if (!value.isValid()) {
      apply(offer_.list_unread());
      return;
    }
    bool own = false;
    for (const QString& entry : value.toStringList()) {
      own = own || is_own_item(entry.toStdString(), watch_->service, watch_->unique_name);
    }
    apply(offer_.items_listed(own));
  });
}

}  // namespace tavik
