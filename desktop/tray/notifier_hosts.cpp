#include "desktop/tray/notifier_hosts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include "core/platform_services.h"
#include "desktop/tray/tray_icon.h"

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
    // The watcher's signals carry nothing; a timer's slot is a receiver
    // the bus can call without a class of our own.
    host_came.setSingleShot(true);
    host_came.setInterval(0);
    host_left.setSingleShot(true);
    host_left.setInterval(0);
  }

  QDBusServiceWatcher owner;
  QTimer retry;
  QTimer host_came;
  QTimer host_left;
  QObject calls;  // parent of the calls in flight
};

NotifierHosts::NotifierHosts() = default;
NotifierHosts::~NotifierHosts() = default;

void NotifierHosts::watch() {
  if (watch_ != nullptr) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  watch_ = std::make_unique<Watch>();
  QObject::connect(&watch_->owner, &QDBusServiceWatcher::serviceOwnerChanged,
                   [this](const QString&, const QString&, const QString& now) {
                     if (now.isEmpty()) {
                       ++round_;
                       watch_->retry.stop();
                       sim::log_printf("tray: the StatusNotifier watcher left\n");
                       set_shown(false);
                       return;
                     }
                     offer_anew();
                   });
  QObject::connect(&watch_->retry, &QTimer::timeout, [this] { offer(); });
  QObject::connect(&watch_->host_came, &QTimer::timeout, [this] {
    if (!shown_) offer_anew();
  });
  QObject::connect(&watch_->host_left, &QTimer::timeout, [this] { ask_host(); });
  // From any sender: naming the watcher would make the toolkit ask for its
  // owner and wait for the answer. Either signal only makes this ask again.
  bus.connect(QString(), notifier_hosts_wire::kPath,
              notifier_hosts_wire::kInterface, QStringLiteral("StatusNotifierHostRegistered"),
              &watch_->host_came, SLOT(start()));
  bus.connect(QString(), notifier_hosts_wire::kPath,
              notifier_hosts_wire::kInterface, QStringLiteral("StatusNotifierHostUnregistered"),
              &watch_->host_left, SLOT(start()));
  // A watcher that was there first: asked once, without waiting for it.
  QDBusMessage has_owner = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  has_owner << notifier_hosts_wire::kService;
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(has_owner), &watch_->calls);
  QObject::connect(call, &QDBusPendingCallWatcher::finished, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    QDBusPendingReply<bool> reply = *done;
    if (!reply.isError() && reply.value() && !shown_ && tries_ == 0) offer_anew();
  });
}

void NotifierHosts::stop() {
  watch_.reset();
  ++round_;
  shown_ = false;
}

void NotifierHosts::offer_anew() {
  ++round_;
  tries_ = 0;
  watch_->retry.stop();
  offer();
}

void NotifierHosts::offer() {
  QDBusConnection bus(QString{});
  QString service;
  if (!prepare || !prepare(&bus, &service)) {
    offered(false);
    return;
  }
  QDBusMessage message = QDBusMessage::createMethodCall(
      notifier_hosts_wire::kService, notifier_hosts_wire::kPath, notifier_hosts_wire::kInterface,
      QStringLiteral("RegisterStatusNotifierItem"));
  message << service;
  uint32_t round = round_;
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(message), &watch_->calls);
  QObject::connect(call, &QDBusPendingCallWatcher::finished,
                   [this, round](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     if (round == round_) offered(!done->isError());
                   });
}

void NotifierHosts::offered(bool ok) {
  if (ok) {
    ask_host();
    return;
  }
  ++tries_;
  if (tries_ < kTrayAddTries) {
    watch_->retry.start(kTrayRetryMs);
    return;
  }
  sim::log_printf("tray: the StatusNotifier watcher took no item\n");
}

// Registered is not shown: a watcher may be there before any host.
void NotifierHosts::ask_host() {
  QDBusMessage message = QDBusMessage::createMethodCall(
      notifier_hosts_wire::kService, notifier_hosts_wire::kPath,
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  message << notifier_hosts_wire::kInterface << QStringLiteral("IsStatusNotifierHostRegistered");
  uint32_t round = round_;
  auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message),
                                           &watch_->calls);
  QObject::connect(call, &QDBusPendingCallWatcher::finished,
                   [this, round](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     if (round != round_) return;
                     QDBusPendingReply<QDBusVariant> reply = *done;
                     host_answer(!reply.isError(),
                                 !reply.isError() && reply.value().variant().toBool());
                   });
}

void NotifierHosts::host_answer(bool ok, bool registered) {
  if (!ok && !shown_) {
    offered(false);
    return;
  }
  set_shown(ok && registered);
}

void NotifierHosts::set_shown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (on_change) on_change(shown);
}

}  // namespace tavik
