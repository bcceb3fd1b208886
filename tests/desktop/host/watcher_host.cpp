// A StatusNotifier watcher with its host in one, as a desktop shell that
// shows tray items itself is (GNOME Shell's AppIndicator extension): it
// owns org.kde.StatusNotifierWatcher and says a host registered right
// after, keeps the list of items, tells each item that comes or goes, and
// drops the first DROPS items it takes, each MS milliseconds after it took
// it (160 unless given), as such a shell did after its restart.
// It builds its view of each item as that extension does: the item goes by
// the name it gave when that is a well-known one, else by its connection
// and path ("CONNECTION@PATH"); it reads all the item's properties, and for
// an item under a well-known name it also watches that name, whose first
// answer clears the Id and Menu read so far. That answer comes after the
// properties (as in a GNOME Shell run where the extension dropped an item),
// or before them with "name-first" among the WAYS (as it mostly does).
// With "silent" among them it never answers a registration nor tells of
// it, as GNOME Shell holds both until its start is over, the item listed
// meanwhile.
// Without both,
// it reads them again a second later and, finding none kept to compare
// with, drops the item with the extension's warning. Prints "ready" once
// it owns the name, then a line for each thing that happens:
//   "item SERVICE NS"  an item registered (under SERVICE) and was taken,
//                      the monotonic clock (ns) as the registration came
//   "again SERVICE"    an item it holds registered once more
//   "built ID"         it has the item's Id and Menu
//   "dropped ID NS"    it dropped the item, the clock just before it tells
//   "gone ID NS"       the item's connection left the bus
//   "host"             another host registered
// Runs until it is ended. DBUS_SESSION_BUS_ADDRESS names the bus.
//   watcher_host [DROPS [MS [WAYS]]]   WAYS: words joined by commas

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kDefaultDropMs = 160;
// The extension's wait before it reads the Id and Menu again.
constexpr int kRecheckMs = 1000;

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

int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// STAMP, when given, is the monotonic clock's at what was said.
void say(const QString& what, const QString& service = {}, int64_t stamp = -1) {
  QString line = service.isEmpty() ? what : what + QLatin1Char(' ') + service;
  if (stamp >= 0) line += QLatin1Char(' ') + QString::number(stamp);
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// The extension's test of what names a bus address.
bool looks_like_bus_name(const QString& service) {
  static const QRegularExpression address(
      QStringLiteral("([a-zA-Z0-9._-]+\\.[a-zA-Z0-9.-]+)|(:[0-9]+\\.[0-9]+)$"));
  return address.match(service).hasMatch();
}

// What the extension keeps of an item while it builds its view of it.
struct Item {
  QString service;     // as registered
  QString connection;  // its unique name
  QString path;
  QVariantMap cache;   // properties read and kept
};

class Watcher final : public QDBusVirtualObject {
 public:
  Watcher(int drops, int drop_ms, const QStringList& ways)
      : drops_(drops),
        drop_ms_(drop_ms),
        name_first_(ways.contains(QStringLiteral("name-first"))),
        silent_(ways.contains(QStringLiteral("silent"))),
        names_(QString(), QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration) {
    QObject::connect(&names_, &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& name) {
                       for (const QString& id : items_.keys()) {
                         if (items_[id].connection == name) leave(id, QStringLiteral("gone"));
                       }
                     });
  }

  QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString member = message.member();
    const QString argument = message.arguments().value(0).toString();
    if (member == QLatin1String("Introspect")) {
      bus.send(message.createReply(QString::fromLatin1(kIntrospection)));
    } else if (member == QLatin1String("RegisterStatusNotifierItem")) {
      QString error = take(argument, message.service());
      if (silent_ && error.isEmpty()) return true;
      bus.send(error.isEmpty()
                   ? message.createReply()
                   : message.createErrorReply(QStringLiteral("org.gnome.gjs.JSError.ValueError"),
                                              error));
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
  QString take(const QString& service, const QString& sender) {
    Item item;
    item.service = service;
    if (service.startsWith(QLatin1Char('/'))) {
      item.connection = sender;
      item.path = service;
    } else if (looks_like_bus_name(service)) {
      item.connection = service.startsWith(QLatin1Char(':'))
                            ? service
                            : QDBusConnection::sessionBus().interface()->serviceOwner(service).value();
      item.path = kItemPath;
    }
    if (item.connection.isEmpty()) {
      return QStringLiteral("Impossible to register an indicator for parameters '%1'").arg(service);
    }
    const int64_t came = monotonic_ns();
    const bool by_name = service != item.connection && !service.startsWith(QLatin1Char('/'));
    const QString id = by_name ? service : item.connection + QLatin1Char('@') + item.path;
    if (items_.contains(id)) {
      say(QStringLiteral("again"), service);
      return {};
    }
    items_.insert(id, item);
    order_ << id;
    names_.addWatchedService(item.connection);
    // GNOME Shell tells of the item with its answer.
    if (!silent_) signal(QStringLiteral("StatusNotifierItemRegistered"), id);
    say(QStringLiteral("item"), service, came);
    build(id, by_name);
    if (drops_ <= 0) return {};
    --drops_;
    QTimer::singleShot(drop_ms_, [this, id] {
      if (items_.contains(id)) leave(id, QStringLiteral("dropped"));
    });
    return {};
  }

  // The extension's proxy: all properties, kept where their types are the
  // interface's; for an item under a name of its own, the watch of that
  // name, whose first answer clears the Id and Menu.
  void build(const QString& id, bool by_name) {
    if (by_name && name_first_) {
      watch_name(id, [this, id] { read_all(id, [this, id] { check(id); }); });
    } else if (by_name) {
      read_all(id, [this, id] { watch_name(id, [this, id] { check(id); }); });
    } else {
      read_all(id, [this, id] { check(id); });
    }
  }

  void read_all(const QString& id, std::function<void()> then) {
    const Item& item = items_[id];
    QDBusMessage get_all = QDBusMessage::createMethodCall(item.connection, item.path, kProperties,
                                                          QStringLiteral("GetAll"));
    get_all << kItemInterface;
    call(get_all, [this, id, then](const QDBusMessage& reply) {
      if (!items_.contains(id)) return;
      if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        for (auto it = all.constBegin(); it != all.constEnd(); ++it) keep(id, it.key(), it.value());
      }
      then();
    });
  }

  void watch_name(const QString& id, std::function<void()> then) {
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    owner << items_[id].service;
    call(owner, [this, id, then](const QDBusMessage&) {
      if (!items_.contains(id)) return;
      items_[id].cache.remove(QStringLiteral("Id"));
      items_[id].cache.remove(QStringLiteral("Menu"));
      then();
    });
  }

  void keep(const QString& id, const QString& name, const QVariant& value) {
    const bool typed = name == QLatin1String("Menu")
                           ? value.metaType() == QMetaType::fromType<QDBusObjectPath>()
                           : name != QLatin1String("Id") || value.metaType() == QMetaType::fromType<QString>();
    if (typed) items_[id].cache.insert(name, value);
  }

  bool has_basics(const QString& id) const {
    const QVariantMap& cache = items_[id].cache;
    return !cache.value(QStringLiteral("Id")).toString().isEmpty() &&
           cache.contains(QStringLiteral("Menu"));
  }

  // Ready with the Id and Menu; else a second later both are read again
  // and compared with what was kept, which fails when nothing was.
  void check(const QString& id) {
    if (has_basics(id)) {
      say(QStringLiteral("built"), id);
      return;
    }
    QTimer::singleShot(kRecheckMs, [this, id] {
      if (!items_.contains(id)) return;
      auto pending = std::make_shared<int>(2);
      auto error = std::make_shared<QString>();
      for (const char* name : {"Id", "Menu"}) {
        const Item& item = items_[id];
        QDBusMessage get = QDBusMessage::createMethodCall(item.connection, item.path, kProperties,
                                                          QStringLiteral("Get"));
        get << kItemInterface << QString::fromLatin1(name);
        call(get, [this, id, pending, error, property = QString::fromLatin1(name)](
                      const QDBusMessage& reply) {
          if (!items_.contains(id)) return;
          if (error->isEmpty()) {
            if (reply.type() != QDBusMessage::ReplyMessage) {
              *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            } else if (!items_[id].cache.contains(property)) {
              *error = QStringLiteral("Error: Argument two may not be null");
            }
          }
          if (--*pending > 0) return;
          if (error->isEmpty()) {
            say(QStringLiteral("built"), id);
            return;
          }
          std::fprintf(stderr, "While initalizing proxy for %s: %s\n", id.toUtf8().constData(),
                       error->toUtf8().constData());
          leave(id, QStringLiteral("dropped"));
        });
      }
    });
  }

  void call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> answered) {
    auto* watch = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message));
    QObject::connect(watch, &QDBusPendingCallWatcher::finished,
                     [answered](QDBusPendingCallWatcher* done) {
                       done->deleteLater();
                       answered(done->reply());
                     });
  }

  void leave(const QString& id, const QString& why) {
    const int64_t left = monotonic_ns();
    const QString connection = items_.take(id).connection;
    order_.removeAll(id);
    bool watched = false;
    for (const Item& item : items_) watched = watched || item.connection == connection;
    if (!watched) names_.removeWatchedService(connection);
    signal(QStringLiteral("StatusNotifierItemUnregistered"), id);
    say(why, id, left);
  }

  QVariant property(const QString& name) const {
    if (name == QLatin1String("RegisteredStatusNotifierItems")) return order_;
    if (name == QLatin1String("IsStatusNotifierHostRegistered")) return true;
    return 0;
  }

  int drops_;
  int drop_ms_;
  bool name_first_;
  bool silent_;
  QHash<QString, Item> items_;
  QStringList order_;  // the ids in the order they came
  QDBusServiceWatcher names_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList args = application.arguments();
  const QStringList ways = args.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& way : ways) {
    if (way != QLatin1String("name-first") && way != QLatin1String("silent")) args.clear();
  }
  if (args.isEmpty() || args.size() > 4) {
    std::fprintf(stderr, "usage: watcher_host [DROPS [MS [name-first,silent]]]\n");
    return 2;
  }
  auto watcher = std::make_unique<Watcher>(args.value(1, QStringLiteral("0")).toInt(),
                                           args.value(2, QString::number(kDefaultDropMs)).toInt(),
                                           ways);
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
