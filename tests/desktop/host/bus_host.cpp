// The smallest desktop services on a session bus, and a panel's look at a
// tray item's menu:
//   bus_host watcher [MS] [--answers LIST]
//                             owns org.kde.StatusNotifierWatcher, says a
//                             host is there, and prints "item SERVICE" for
//                             each item that registers; runs until ended.
//                             With MS, no host is there for the first MS
//                             milliseconds; then one registers, as a panel
//                             does with a watcher started before it, and
//                             "host" is printed. The first registration
//                             also prints "first SINCE AT": milliseconds
//                             since the watcher owned its name, and the
//                             monotonic clock (CLOCK_MONOTONIC) in ns. LIST
//                             says how the questions whether a host is
//                             registered are answered, in turn, the last
//                             entry for all that follow: "MS" the truth
//                             after MS milliseconds, "MS:no" a no; each
//                             prints "asked N" as it comes
//   bus_host notifications    owns org.freedesktop.Notifications and prints
//                             "notify SUMMARY | BODY" for each notification
//   bus_host menu SERVICE     prints the menu the item SERVICE serves, as a
//                             panel reads it (com.canonical.dbusmenu
//                             GetLayout), one item a line, submenu items
//                             indented by two spaces: the label, then
//                             " [x]" or " [ ]" for a radio item, " (off)"
//                             for a disabled one; "--" for a separator
//   bus_host click SERVICE LABEL  clicks the item with that label, as a
//                             panel does when the user picks it
//   bus_host icon SERVICE     prints the pictures of the item's IconPixmap,
//                             one a line: "WIDTHxHEIGHT", then " sharp"
//                             when every pixel is opaque or transparent
//                             (a picture scaled smoothly has pixels in
//                             between), else " blurred"
//   bus_host theme SERVICE STATE  looks the item's icon up by name as a
//                             panel does at its slot's size: prints
//                             "name NAME" and "folder FOLDER" (IconName,
//                             IconThemePath), then one line for each size
//                             from 8 to 64 pixels: "SIZE drawn" when the
//                             theme's picture of that size is the tray
//                             state's drawing for it, pixel for pixel,
//                             else "SIZE differs" or "SIZE missing"
//   bus_host stall STEP SOCKET  is no desktop service but a bus of its own
//                             at the socket file SOCKET that fails its
//                             clients: "auth" answers the request to be
//                             taken as the user and nothing after, "hello"
//                             that and Hello and nothing after, "getid"
//                             that, Hello and GetId whenever they come and
//                             nothing else (a bus that stops answering
//                             after its first words), "close" closes the
//                             connection after answering Hello.
//                             Prints "ready" once it listens, then
//                             "stalled" or "closed" for each client; with
//                             "getid", "unanswered MEMBER" for each call
//                             left without an answer
// DBUS_SESSION_BUS_ADDRESS names the bus (but for "stall").

#include <QCoreApplication>
#include <QFile>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QtEndian>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "desktop/tray/tray_pictures.h"

namespace {

constexpr int kCallTimeoutMs = 5000;
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

const QString kPropertiesXml = QStringLiteral(
    "<interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method></interface>");

// How long the answer the function just gave is held back; read once.
int hold_answer_ms = 0;
QElapsedTimer since_owned;  // from the moment the service owns its name

// Answers the calls of one interface with a function of the call.
class Service final : public QDBusVirtualObject {
 public:
  Service(QString introspection, std::function<QVariantList(const QDBusMessage&)> answer)
      : introspection_(std::move(introspection)), answer_(std::move(answer)) {}
  QString introspect(const QString&) const override { return introspection_; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QVariantList answer;
    if (message.member() == QLatin1String("Introspect")) {
      answer << QStringLiteral("<node>") + introspection_ + kPropertiesXml + QStringLiteral("</node>");
    } else {
      answer = answer_(message);
    }
    const int hold = std::exchange(hold_answer_ms, 0);
    if (hold > 0) {
      QTimer::singleShot(hold, [connection, reply = message.createReply(answer)] {
        connection.send(reply);
      });
      return true;
    }
    connection.send(message.createReply(answer));
    return true;
  }

 private:
  QString introspection_;
  std::function<QVariantList(const QDBusMessage&)> answer_;
};

bool host_registered = true;
// --answers: the entries in turn, and how many questions came.
QStringList host_answers;
int host_questions = 0;
bool registered_once = false;

QVariant host_answer() {
  ++host_questions;
  say(QStringLiteral("asked %1").arg(host_questions));
  if (host_answers.isEmpty()) return host_registered;
  const QStringList entry =
      host_answers.value(std::min<int>(host_questions, host_answers.size()) - 1).split(':');
  hold_answer_ms = entry.value(0).toInt();
  return host_registered && entry.value(1) != QLatin1String("no");
}

QVariantList watcher_answer(const QDBusMessage& message) {
  const QString member = message.member();
  if (member == QLatin1String("RegisterStatusNotifierItem")) {
    if (!registered_once) {
      registered_once = true;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      say(QStringLiteral("first %1 %2")
              .arg(since_owned.elapsed())
              .arg(static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec));
    }
    say(QStringLiteral("item ") + message.arguments().value(0).toString());
    return {};
  }
  if (member == QLatin1String("Get")) {
    QString property = message.arguments().value(1).toString();
    if (property == QLatin1String("IsStatusNotifierHostRegistered")) {
      return {QVariant::fromValue(QDBusVariant(host_answer()))};
    }
    if (property == QLatin1String("ProtocolVersion")) return {QVariant::fromValue(QDBusVariant(0))};
    return {QVariant::fromValue(QDBusVariant(QStringList()))};
  }
  return {};
}

QVariantList notifications_answer(const QDBusMessage& message) {
  const QString member = message.member();
  QVariantList args = message.arguments();
  if (member == QLatin1String("Notify")) {
    say(QStringLiteral("notify ") + args.value(3).toString() + QStringLiteral(" | ") +
        args.value(4).toString());
    return {QVariant::fromValue(1u)};
  }
  if (member == QLatin1String("GetCapabilities")) return {QStringList{QStringLiteral("body")}};
  if (member == QLatin1String("GetServerInformation")) {
    return {QStringLiteral("bus_host"), QStringLiteral("quillop"), QStringLiteral("1"),
            QStringLiteral("1.2")};
  }
  return {};
}

int serve(const QString& name, const QString& path, Service* service) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(path, service) || !bus.registerService(name)) {
    std::fprintf(stderr, "bus_host: cannot own %s\n", name.toUtf8().constData());
    return 1;
  }
  since_owned.start();
  say(QStringLiteral("ready"));
  return QCoreApplication::exec();
}

const char kWatcherXml[] =
    "<interface name=\"org.kde.StatusNotifierWatcher\">"
    "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
    "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
    "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
    "<signal name=\"StatusNotifierHostRegistered\"/>"
    "</interface>";

const char kNotificationsXml[] =
    "<interface name=\"org.freedesktop.Notifications\">"
    "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
    "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
    "<arg type=\"u\" direction=\"out\"/></method>"
    "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
    "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
    "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/></method>"
    "</interface>";

QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& member, const QVariantList& args) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
  message.setArguments(args);
  return QDBusConnection::sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
}

QString menu_path(const QString& service) {
  QDBusMessage reply = call(service, QStringLiteral("/StatusNotifierItem"),
                            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
  return value.value<QDBusObjectPath>().path();
}

struct Node {
  int id = 0;
  QVariantMap properties;
  QList<Node> children;
};

Node read_node(const QDBusArgument& argument) {
  Node node;
  argument.beginStructure();
  argument >> node.id >> node.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    node.children.push_back(read_node(child.variant().value<QDBusArgument>()));
  }
  argument.endArray();
  argument.endStructure();
  return node;
}

// The label as a panel shows it: "_" marks the access key, "__" is a "_".
QString shown_label(const QVariantMap& properties) {
  QString label = properties.value(QStringLiteral("label")).toString();
  QString shown;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] != u'_') {
      shown += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == u'_') {
      shown += u'_';
      ++i;
    }
  }
  return shown;
}

void print_items(const Node& node, const QString& indent, QStringList& lines) {
  for (const Node& child : node.children) {
    const QVariantMap& p = child.properties;
    if (p.value(QStringLiteral("visible"), true).toBool() == false) continue;
    if (p.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
      lines << indent + QStringLiteral("--");
      continue;
    }
    QString line = indent + shown_label(p);
    if (p.value(QStringLiteral("toggle-type")).toString() == QLatin1String("radio")) {
      line += p.value(QStringLiteral("toggle-state")).toInt() == 1 ? QStringLiteral(" [x]")
                                                                     : QStringLiteral(" [ ]");
    }
    if (!p.value(QStringLiteral("enabled"), true).toBool()) line += QStringLiteral(" (off)");
    lines << line;
    print_items(child, indent + QStringLiteral("  "), lines);
  }
}

bool read_menu(const QString& service, QString& path, Node& root) {
  path = menu_path(service);
  if (path.isEmpty() || path == QLatin1String("/NO_DBUSMENU")) {
    std::fprintf(stderr, "bus_host: the item serves no menu (%s)\n", path.toUtf8().constData());
    return false;
  }
  QDBusMessage reply = call(service, path, QStringLiteral("com.canonical.dbusmenu"),
                            QStringLiteral("GetLayout"), {0, -1, QStringList()});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
    std::fprintf(stderr, "bus_host: GetLayout failed: %s\n",
                 reply.errorMessage().toUtf8().constData());
    return false;
  }
  root = read_node(reply.arguments().at(1).value<QDBusArgument>());
  return true;
}

int print_menu(const QString& service) {
  QString path;
  Node root;
  if (!read_menu(service, path, root)) return 1;
  QStringList lines;
  print_items(root, QString(), lines);
  for (const QString& line : lines) say(line);
  return 0;
}

const Node* find_label(const Node& node, const QString& label) {
  for (const Node& child : node.children) {
    if (shown_label(child.properties) == label) return &child;
    if (const Node* found = find_label(child, label)) return found;
  }
  return nullptr;
}

int click(const QString& service, const QString& label) {
  QString path;
  Node root;
  if (!read_menu(service, path, root)) return 1;
  const Node* item = find_label(root, label);
  if (item == nullptr) {
    std::fprintf(stderr, "bus_host: no item \"%s\"\n", label.toUtf8().constData());
    return 1;
  }
  auto now = static_cast<uint>(QDateTime::currentSecsSinceEpoch());
  QDBusMessage reply = call(service, path, QStringLiteral("com.canonical.dbusmenu"),
                            QStringLiteral("Event"),
                            {item->id, QStringLiteral("clicked"),
                             QVariant::fromValue(QDBusVariant(QString())), now});
  return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}

// The pictures as a panel reads them: a(iiay), ARGB32 in network byte order.
int print_icon(const QString& service) {
  QDBusMessage reply = call(service, QStringLiteral("/StatusNotifierItem"),
                            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap")});
  if (reply.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "bus_host: no IconPixmap: %s\n", reply.errorMessage().toUtf8().constData());
    return 1;
  }
  const QDBusArgument pictures =
      reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
  pictures.beginArray();
  while (!pictures.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray bytes;
    pictures.beginStructure();
    pictures >> width >> height >> bytes;
    pictures.endStructure();
    bool sharp = bytes.size() == qsizetype{4} * width * height;
    for (qsizetype at = 0; sharp && at + 3 < bytes.size(); at += 4) {
      uint32_t pixel = qFromBigEndian<quint32>(bytes.constData() + at);
      uint32_t alpha = pixel >> 24;
      sharp = alpha == 0 || alpha == 255;
    }
    say(QStringLiteral("%1x%2 %3").arg(width).arg(height).arg(sharp ? QStringLiteral("sharp")
                                                                     : QStringLiteral("blurred")));
  }
  pictures.endArray();
  return 0;
}

QString item_string(const QString& service, const QString& property) {
  QDBusMessage reply = call(service, QStringLiteral("/StatusNotifierItem"),
                            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {QStringLiteral("org.kde.StatusNotifierItem"), property});
  if (reply.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "bus_host: no %s: %s\n", property.toUtf8().constData(),
                 reply.errorMessage().toUtf8().constData());
    return {};
  }
  return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

// A theme's picture of one size: the theme's folder for that size, as its
// index names it, and the icon's file in it.
QString picture_for(const QString& folder, const QString& name, int side) {
  QString size = QStringLiteral("%1x%1").arg(side);
  QString theme = folder + QStringLiteral("/hicolor/");
  QFile index(theme + QStringLiteral("index.theme"));
  if (!index.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(index.readAll());
  QString sub = size + QStringLiteral("/apps");
  bool listed = text.contains(QStringLiteral("[") + sub + QStringLiteral("]\nSize=") +
                              QString::number(side) + QStringLiteral("\n"));
  return listed ? theme + sub + QLatin1Char('/') + name + QStringLiteral(".png") : QString();
}

int print_theme(const QString& service, int state) {
  QString name = item_string(service, QStringLiteral("IconName"));
  QString folder = item_string(service, QStringLiteral("IconThemePath"));
  say(QStringLiteral("name ") + name);
  say(QStringLiteral("folder ") + folder);
  if (name.isEmpty() || folder.isEmpty()) return 1;
  for (int side = 8; side <= 64; ++side) {
    QImage picture(picture_for(folder, name, side));
    if (picture.isNull()) {
      say(QStringLiteral("%1 missing").arg(side));
      continue;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    tavik::GlyphImage drawing = tavik::tray_picture(state, side);
    bool same = picture.width() == drawing.width && picture.height() == drawing.height;
    for (int y = 0; same && y < side; ++y) {
      for (int x = 0; same && x < side; ++x) {
        same = picture.pixel(x, y) == drawing.pixels[static_cast<size_t>(y * side + x)];
      }
    }
    say(QStringLiteral("%1 %2").arg(side).arg(same ? QStringLiteral("drawn")
                                                   : QStringLiteral("differs")));
  }
  return 0;
}

}  // namespace

// --- A bus that fails its clients

void say_plain(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

bool send_all(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void put_u32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xff);
}

void pad_to(std::string& out, size_t multiple) {
  while (out.size() % multiple != 0) out += '\0';
}

// The answer to the call with `serial` from the client ":1.1": one string,
// by default its unique name, as Hello answers.
std::string hello_reply(uint32_t serial, const std::string& text = ":1.1") {
  const std::string name = ":1.1";
  std::string body;
  put_u32(body, static_cast<uint32_t>(text.size()));
  body += text + '\0';
  std::string message{'l', '\2', '\1', '\1'};
  put_u32(message, static_cast<uint32_t>(body.size()));
  put_u32(message, 1);
  put_u32(message, 0);  // the fields' length, set below
  message += std::string{5, 1, 'u', 0};
  put_u32(message, serial);
  message += std::string{6, 1, 's', 0};
  put_u32(message, static_cast<uint32_t>(name.size()));
  message += name + '\0';
  pad_to(message, 8);
  message += std::string{8, 1, 'g', 0, 1, 's', 0};
  const auto fields = static_cast<uint32_t>(message.size() - 16);
  for (int i = 0; i < 4; ++i) message[12 + i] = static_cast<char>(fields >> (8 * i));
  pad_to(message, 8);
  return message + body;
}

// Reads until `got` holds what `enough` wants; false when the client goes.
bool read_until(int fd, std::string& got, const std::function<bool()>& enough) {
  char buffer[4096];
  while (!enough()) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    got.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Holds the connection open and reads whatever comes, answering nothing.
void hold(int fd) {
  say_plain("stalled");
  char buffer[4096];
  while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(fd);
}

// The member a whole little-endian message calls; empty for a signal or
// a reply.
std::string member_of(const std::string& message) {
  if (message.size() < 16 || message[0] != 'l' || message[1] != 1) return {};
  uint32_t fields = 0;
  std::memcpy(&fields, message.data() + 12, 4);
  size_t at = 16;
  const size_t end = 16 + static_cast<size_t>(fields);
  auto align = [&](size_t to) { at = (at + to - 1) / to * to; };
  while (at < end && end <= message.size()) {
    align(8);
    const auto code = static_cast<uint8_t>(message[at]);
    const size_t signature_length = static_cast<uint8_t>(message[at + 1]);
    const char type = message[at + 2];
    at += 3 + signature_length;
    uint32_t length = 0;
    if (type == 'g') {
      length = static_cast<uint8_t>(message[at]);
      at += 1;
    } else if (type == 'u') {
      align(4);
      at += 4;
      continue;
    } else {
      align(4);
      std::memcpy(&length, message.data() + at, 4);
      at += 4;
    }
    if (code == 3) return message.substr(at, length);
    at += length + 1;
  }
  return {};
}

// Hello and GetId answered whenever they come, every other call read and
// left without an answer.
void answer_first_words(int fd, std::string& got, const std::function<bool()>& whole) {
  bool stalled = false;
  for (;;) {
    if (!read_until(fd, got, whole)) break;
    uint32_t fields = 0;
    uint32_t body = 0;
    uint32_t serial = 0;
    std::memcpy(&fields, got.data() + 12, 4);
    std::memcpy(&body, got.data() + 4, 4);
    std::memcpy(&serial, got.data() + 8, 4);
    const size_t size = (16 + fields + 7) / 8 * 8 + body;
    const std::string member = member_of(got.substr(0, size));
    got.erase(0, size);
    if (member == "Hello") {
      send_all(fd, hello_reply(serial));
    } else if (member == "GetId") {
      send_all(fd, hello_reply(serial, "0123456789abcdef0123456789abcdef"));
    } else if (!member.empty()) {
      if (!stalled) say_plain("stalled");
      stalled = true;
      say_plain(("unanswered " + member).c_str());
    }
  }
  ::close(fd);
}

void fail_client(int fd, const std::string& step) {
  std::string got;
  // The lines of the authentication, up to BEGIN.
  for (;;) {
    if (!read_until(fd, got, [&] { return got.find("\r\n") != std::string::npos; })) {
      ::close(fd);
      return;
    }
    const size_t end = got.find("\r\n");
    std::string line = got.substr(0, end);
    got.erase(0, end + 2);
    if (!line.empty() && line[0] == '\0') line.erase(0, 1);
    if (line.rfind("AUTH", 0) == 0) {
      send_all(fd, "OK 0123456789abcdef0123456789abcdef\r\n");
      if (step == "auth") return hold(fd);
    } else if (line == "NEGOTIATE_UNIX_FD") {
      send_all(fd, "AGREE_UNIX_FD\r\n");
    } else if (line == "BEGIN") {
      break;
    } else {
      send_all(fd, "ERROR\r\n");
    }
  }
  // The first message, Hello, answered.
  auto whole = [&] {
    if (got.size() < 16) return false;
    uint32_t fields = 0;
    uint32_t body = 0;
    std::memcpy(&fields, got.data() + 12, 4);
    std::memcpy(&body, got.data() + 4, 4);
    return got.size() >= (16 + fields + 7) / 8 * 8 + body;
  };
  if (!read_until(fd, got, whole)) {
    ::close(fd);
    return;
  }
  if (step == "getid") return answer_first_words(fd, got, whole);
  uint32_t serial = 0;
  std::memcpy(&serial, got.data() + 8, 4);
  send_all(fd, hello_reply(serial));
  if (step == "close") {
    ::close(fd);
    say_plain("closed");
    return;
  }
  hold(fd);
}

int stalling_bus(const std::string& step, const std::string& path) {
  if (step != "auth" && step != "hello" && step != "getid" && step != "close") return 2;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return 2;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::unlink(path.c_str());
  if (server < 0 || ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(server, 16) != 0) {
    std::perror("bus_host");
    return 1;
  }
  say_plain("ready");
  for (;;) {
    const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) std::thread(fail_client, client, step).detach();
  }
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "stall") == 0) return stalling_bus(argv[2], argv[3]);
  QCoreApplication application(argc, argv);
  QStringList args = application.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--answers")); at > 0 && at + 1 < args.size()) {
    host_answers = args[at + 1].split(',');
    args.remove(at, 2);
  }
  QString mode = args.value(1);
  if ((args.size() == 2 || args.size() == 3) && mode == QLatin1String("watcher")) {
    if (args.size() == 3) {
      host_registered = false;
      QTimer::singleShot(args[2].toInt(), [] {
        host_registered = true;
        QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
            QStringLiteral("/StatusNotifierWatcher"), kWatcher,
            QStringLiteral("StatusNotifierHostRegistered")));
        say(QStringLiteral("host"));
      });
    }
    return serve(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                 new Service(QString::fromLatin1(kWatcherXml), watcher_answer));
  }
  if (args.size() == 2 && mode == QLatin1String("notifications")) {
    return serve(kNotifications, QStringLiteral("/org/freedesktop/Notifications"),
                 new Service(QString::fromLatin1(kNotificationsXml), notifications_answer));
  }
  if (args.size() == 3 && mode == QLatin1String("menu")) return print_menu(args[2]);
  if (args.size() == 4 && mode == QLatin1String("click")) return click(args[2], args[3]);
  if (args.size() == 3 && mode == QLatin1String("icon")) return print_icon(args[2]);
  if (args.size() == 4 && mode == QLatin1String("theme")) {
    return print_theme(args[2], args[3].toInt());
  }
  std::fprintf(stderr,
               "usage: bus_host watcher [MS] [--answers LIST] | notifications | menu SERVICE | click SERVICE LABEL | "
               "icon SERVICE | theme SERVICE STATE | stall auth|hello|getid|close SOCKET\n");
  return 2;
}
