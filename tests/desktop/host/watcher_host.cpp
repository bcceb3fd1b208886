// A StatusNotifier watcher with its host in one, as a desktop shell that
// shows tray items itself is (GNOME Shell's AppIndicator extension): it
// owns org.kde.StatusNotifierWatcher and says a host registered right
// after, keeps the list of items, tells each item that comes or goes, and
// drops the first DROPS items it takes, each MS milliseconds after it took
// it (160 unless given), as such a shell did after its restart. Prints
// "ready" once it owns the name, then a line for each thing that happens:
//   "item SERVICE"     an item registered and was taken
//   "again SERVICE"    an item it holds registered once more
//   "dropped SERVICE"  it dropped the item
//   "gone SERVICE"     the item's name left the bus
//   "host"             another host registered
// Runs until it is ended. DBUS_SESSION_BUS_ADDRESS names the bus.
//   watcher_host [DROPS [MS]]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kDefaultDropMs = 160;

const char kIntrospection[] =
    "<node><interface name=\"org.kde.StatusNotifierWatcher\">"
    "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
    "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
    "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
    "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
    "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
    "<signal name=\"StatusNotifierHostRegistered\"/>"
    "<signal name=\"StatusNotifierHostUnregistered\"/>"
    "</interface><interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method></interface></node>";

void say(const QString& what, const QString& service = {}) {
  QString line = service.isEmpty() ? what : what + QLatin1Char(' ') + service;
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class Watcher final : public QDBusVirtualObject {
 public:
  Watcher(int drops, int drop_ms)
      : drops_(drops),
        drop_ms_(drop_ms),
        names_(QString(), QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration) {
    QObject::connect(&names_, &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& name) {
                       if (items_.contains(name)) leave(name, QStringLiteral("gone"));
                     });
  }

  QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString member = message.member();
    const QString argument = message.arguments().value(0).toString();
    if (member == QLatin1String("Introspect")) {
      bus.send(message.createReply(QString::fromLatin1(kIntrospection)));
    } else if (member == QLatin1String("RegisterStatusNotifierItem")) {
      take(argument);
      bus.send(message.createReply());
    } else if (member == QLatin1String("RegisterStatusNotifierHost")) {
      bus.send(message.createReply());
      signal(QStringLiteral("StatusNotifierHostRegistered"));
      say(QStringLiteral("host"));
    } else if (member == QLatin1String("Get")) {
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(property(
          message.arguments().value(1).toString())))));
    } else {
      bus.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
  }

  static void signal(const QString& name, const QString& service = {}) {
    QDBusMessage message = QDBusMessage::createSignal(kPath, kWatcher, name);
    if (!service.isEmpty()) message << service;
    QDBusConnection::sessionBus().send(message);
  }

 private:
  // As the shell does: the item is in the list and told before the answer.
  void take(const QString& service) {
    if (items_.contains(service)) {
      say(QStringLiteral("again"), service);
      return;
    }
    items_ << service;
    names_.addWatchedService(service);
    signal(QStringLiteral("StatusNotifierItemRegistered"), service);
    say(QStringLiteral("item"), service);
    if (drops_ <= 0) return;
    --drops_;
    QTimer::singleShot(drop_ms_, [this, service] {
      if (items_.contains(service)) leave(service, QStringLiteral("dropped"));
    });
  }

  void leave(const QString& service, const QString& why) {
    items_.removeAll(service);
    names_.removeWatchedService(service);
    signal(QStringLiteral("StatusNotifierItemUnregistered"), service);
    say(why, service);
  }

  QVariant property(const QString& name) const {
    if (name == QLatin1String("RegisteredStatusNotifierItems")) return items_;
    if (name == QLatin1String("IsStatusNotifierHostRegistered")) return true;
    return 0;
  }

  int drops_;
  int drop_ms_;
  QStringList items_;
  QDBusServiceWatcher names_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList args = application.arguments();
  if (args.size() > 3) {
    std::fprintf(stderr, "usage: watcher_host [DROPS [MS]]\n");
    return 2;
  }
  auto watcher = std::make_unique<Watcher>(args.value(1, QStringLiteral("0")).toInt(),
                                           args.value(2, QString::number(kDefaultDropMs)).toInt());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(kPath, watcher.get()) || !bus.registerService(kWatcher)) {
    std::fprintf(stderr, "watcher_host: cannot own %s\n", kWatcher.toUtf8().constData());
    return 1;
  }
  // The shell's host is there with the watcher, and says so at once.
  Watcher::signal(QStringLiteral("StatusNotifierHostRegistered"));
  say(QStringLiteral("ready"));
  return QCoreApplication::exec();
}
