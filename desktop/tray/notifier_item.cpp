/*
 * Serves a tray item at one fixed object path, answering property reads itself and passing clicks
 * on. take_over() puts an Object in place of the toolkit's item on the toolkit's connection and
 * still reads some properties from its adaptor. serve_own() opens a separate connection on another
 * thread, and own_connected() and own_named() finish the work through the application's queue,
 * with on_own_made telling the result. Both ways end in object_, which the setters change before
 * they signal panels to read again. release() ends either kind and also cancels an attempt under
 * way.
 */
#include "desktop/tray/notifier_item.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>

#include <thread>

#include "core/platform_services.h"
#include "desktop/tray/tray_icon_theme.h"
#include "desktop/tray/tray_pictures.h"

namespace tavik {

// The item's wire types: a picture (width, height, ARGB32 in network byte
// order) and the tooltip (icon name, pictures, title, text).
struct ItemPicture {
  int width = 0;
  int height = 0;
  // Four bytes a pixel, row by row: a 16 x 16 picture takes 1024 bytes.
  QByteArray argb;
};

struct ItemToolTip {
  QString icon_name;
  QList<ItemPicture> pictures;
  QString title;
  QString text;
};

}  // namespace tavik

// Needed at global scope and ahead of the first QVariant::fromValue with these types.
Q_DECLARE_METATYPE(tavik::ItemPicture)
Q_DECLARE_METATYPE(tavik::ItemToolTip)

namespace tavik {

// The order of the fields is the wire format (iiay). The begin and end calls make them one D-Bus
// structure; without them three loose values would go out.
QDBusArgument& operator<<(QDBusArgument& out, const ItemPicture& picture) {
  out.beginStructure();
  out << picture.width << picture.height << picture.argb;
  out.endStructure();
  return out;
}

// Mirrors the writer field by field. Registering a type with QtDBus takes both directions, so this
// is needed even though the item only sends pictures.
const QDBusArgument& operator>>(const QDBusArgument& in, ItemPicture& picture) {
  in.beginStructure();
  in >> picture.width >> picture.height >> picture.argb;
  in.endStructure();
  return in;
}

// Gives (sa(iiay)ss), the type the XML below declares for ToolTip; a change to one has to be made
// in the other.
QDBusArgument& operator<<(QDBusArgument& out, const ItemToolTip& tip) {
  out.beginStructure();
  out << tip.icon_name << tip.pictures << tip.title << tip.text;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ItemToolTip& tip) {
  in.beginStructure();
  in >> tip.icon_name >> tip.pictures >> tip.title >> tip.text;
  in.endStructure();
  return in;
}

namespace {

// The toolkit's item sits at this same path on its own connection, which is how it is found and
// then replaced.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
// The toolkit names each item's connection after the process and how many
// items it has made so far; it makes a passing one at each look for a host.
constexpr int kItemConnectionsTried = 64;
// The program's own item, when the toolkit made none; each attempt has a
// connection of its own.
const QString kOwnItemConnection = QStringLiteral("quillop-tray-item");
// Used twice, as the Menu property and as the path menu_ is served at, so that a panel finds the
// menu where the item says it is.
constexpr char kOwnMenuPath[] = "/MenuBar";

// Read from the toolkit's own item, which keeps them.
const char* const kToolkitProperties[] = {"Category", "Id",   "Title",
                                          "Status",   "Menu", "ItemIsMenu"};

// Describes what properties() and forward_click() answer. The types have to agree with the values
// put in the map, as a panel may decode by them.
constexpr char kItemInterfaceXml[] = R"xml(
<interface name="org.kde.StatusNotifierItem">
<property name="Category" type="s" access="read"/>
<property name="Id" type="s" access="read"/>
<property name="Title" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="WindowId" type="i" access="read"/>
<property name="IconThemePath" type="s" access="read"/>
<property name="Menu" type="o" access="read"/>
<property name="ItemIsMenu" type="b" access="read"/>
<property name="IconName" type="s" access="read"/>
<property name="IconPixmap" type="a(iiay)" access="read"/>
<property name="OverlayIconName" type="s" access="read"/>
<property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionIconName" type="s" access="read"/>
<property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionMovieName" type="s" access="read"/>
<property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
<method name="ContextMenu">
<arg name="x" type="i" direction="in"/>
<arg name="y" type="i" direction="in"/>
</method>
<method name="Activate">
<arg name="x" type="i" direction="in"/>
<arg name="y" type="i" direction="in"/>
</method>
<method name="SecondaryActivate">
<arg name="x" type="i" direction="in"/>
<arg name="y" type="i" direction="in"/>
</method>
<method name="Scroll">
<arg name="delta" type="i" direction="in"/>
<arg name="orientation" type="s" direction="in"/>
</method>
<signal name="NewTitle"/>
<signal name="NewIcon"/>
<signal name="NewAttentionIcon"/>
<signal name="NewOverlayIcon"/>
<signal name="NewMenu"/>
<signal name="NewToolTip"/>
<signal name="NewStatus">
<arg name="status" type="s"/>
</signal>
</interface>)xml";

// Added by hand because handleMessage() answers Introspect itself. introspect() returns the item's
// interface alone.
constexpr char kStandardInterfacesXml[] = R"xml(
<interface name="org.freedesktop.DBus.Introspectable">
<method name="Introspect">
<arg type="s" direction="out"/>
</method>
</interface>
<interface name="org.freedesktop.DBus.Properties">
<method name="Get">
<arg type="s" direction="in"/>
<arg type="s" direction="in"/>
<arg type="v" direction="out"/>
</method>
<method name="GetAll">
<arg type="s" direction="in"/>
<arg type="a{sv}" direction="out"/>
</method>
</interface>)xml";

// The static makes this run once, however often an item is served. It has to come before the first
// reply that carries these types, and the inner types are registered ahead of those built from
// them.
void register_item_types() {
  static const bool registered = [] {
    qDBusRegisterMetaType<ItemPicture>();
    qDBusRegisterMetaType<QList<ItemPicture>>();
    qDBusRegisterMetaType<ItemToolTip>();
    return true;
  }();
  (void)registered;
}

// Every size a panel is offered, each drawn for its size.
QList<ItemPicture> item_pictures(int32_t icon_id) {
  QList<ItemPicture> pictures;
  for (int32_t side : kTrayIconSizes) {
    GlyphImage image = tray_picture(icon_id, side);
    ItemPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.argb.reserve(static_cast<qsizetype>(image.pixels.size()) * 4);
    for (uint32_t pixel : image.pixels) {
      // Shifting from the top byte down gives network order on any machine: 0x80FF4010 becomes the
      // bytes 80 FF 40 10.
      for (int shift = 24; shift >= 0; shift -= 8) {
        picture.argb.append(static_cast<char>((pixel >> shift) & 0xff));
      }
    }
    pictures.append(picture);
  }
  return pictures;
}

}  // namespace

// A virtual object gets the raw messages for its path, so properties and methods are answered by
// hand here. The same class serves both kinds of item, and own tells them apart.
class NotifierItem::Object final : public QDBusVirtualObject {
 public:
  // An adaptor is a child of the object it is attached to, so findChild reaches the one that holds
  // the toolkit item's properties and methods. For the program's own item there is none.
  Object(const QDBusConnection& bus, QObject* toolkit_item)
      : connection(bus),
        toolkit_adaptor(toolkit_item != nullptr ? toolkit_item->findChild<QDBusAbstractAdaptor*>()
                                                : nullptr) {}

  QString introspect(const QString&) const override {
    return QString::fromLatin1(kItemInterfaceXml);
  }

  // Each path sends a reply or an error and returns true, which tells QtDBus that the message is
  // dealt with. D-Bus lets a method call leave out its interface, hence the tests for an empty
  // one.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (member == QLatin1String("Introspect") &&
        (interface.isEmpty() || interface == kIntrospectableInterface)) {
      QString node = QStringLiteral("<node>") + QString::fromLatin1(kItemInterfaceXml) +
                     QString::fromLatin1(kStandardInterfacesXml) + QStringLiteral("</node>");
      bus.send(message.createReply(node));
      return true;
    }
    if (interface == kPropertiesInterface) {
      bus.send(answer_properties(message, member, args));
      return true;
    }
    if (interface.isEmpty() || interface == kItemInterface) {
      if (forward_click(member, args)) {
        bus.send(message.createReply());
        return true;
      }
    }
    bus.send(message.createErrorReply(QDBusError::UnknownMethod,
                                      QStringLiteral("No method %1 here").arg(member)));
    return true;
  }

  // The object declares no Qt signals that QtDBus could relay, so the message is built and sent
  // directly.
  void send_signal(const QString& name) {
    connection.send(QDBusMessage::createSignal(kItemPath, kItemInterface, name));
  }

  QDBusConnection connection;
  // Becomes null by itself when the toolkit deletes its item, which may happen while this object
  // is still registered.
  QPointer<QDBusAbstractAdaptor> toolkit_adaptor;
  QString theme_folder;
  int32_t icon_id = 2;
  QString tooltip;
  // The program's own item: its name, and where its clicks go.
  bool own = false;
  QString service;
  QString title;
  // Set only for the program's own item, where own_click() needs it to reach the callbacks.
  NotifierItem* item = nullptr;

 private:
  QDBusMessage answer_properties(const QDBusMessage& message, const QString& member,
                                 const QVariantList& args) const {
    // QList::value gives an empty QVariant past the end, so a call with too few arguments gets an
    // error reply instead of reading out of range.
    if (args.value(0).toString() != kItemInterface) {
      return message.createErrorReply(QDBusError::UnknownInterface, args.value(0).toString());
    }
    QVariantMap all = properties();
    if (member == QLatin1String("GetAll")) return message.createReply(QVariant(all));
    if (member == QLatin1String("Get")) {
      auto found = all.constFind(args.value(1).toString());
      if (found == all.constEnd()) {
        return message.createErrorReply(QDBusError::UnknownProperty, args.value(1).toString());
      }
      // Get returns a variant by its signature, so the value is wrapped once more; GetAll sends
      // the map as it is.
      return message.createReply(QVariant::fromValue(QDBusVariant(found.value())));
    }
    // Set lands here too, as does any other member of the properties interface.
    return message.createErrorReply(QDBusError::PropertyReadOnly, args.value(1).toString());
  }

  // Built anew for each request, so a reply shows the look as it is now. Even a Get of one
  // property draws all the icon sizes.
  QVariantMap properties() const {
    QVariantMap all;
    if (own) {
      all.insert(QStringLiteral("Category"), QStringLiteral("ApplicationStatus"));
      all.insert(QStringLiteral("Id"), title);
      all.insert(QStringLiteral("Title"), title);
      all.insert(QStringLiteral("Status"), QStringLiteral("Active"));
      // The wrapper makes this an object path (o) on the wire; a plain QString would go out as a
      // string (s).
      all.insert(QStringLiteral("Menu"),
                 QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kOwnMenuPath))));
      all.insert(QStringLiteral("ItemIsMenu"), false);
    } else if (toolkit_adaptor != nullptr) {
      for (const char* name : kToolkitProperties) {
        // Read live, so a status or title that the toolkit changes shows at the next read. If the
        // adaptor is gone, these names are left out and Get answers UnknownProperty for them.
        all.insert(QLatin1String(name), toolkit_adaptor->property(name));
      }
    }
    all.insert(QStringLiteral("WindowId"), 0);
    all.insert(QStringLiteral("IconThemePath"), theme_folder);
    // A name is only of use with the folder to look it up in.
    all.insert(QStringLiteral("IconName"), theme_folder.isEmpty()
                                               ? QString()
                                               : QString::fromStdString(tray_icon_name(icon_id)));
    all.insert(QStringLiteral("IconPixmap"), QVariant::fromValue(item_pictures(icon_id)));
    all.insert(QStringLiteral("OverlayIconName"), QString());
    // An empty list still needs its element type, or it could not be sent as a(iiay).
    all.insert(QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(QList<ItemPicture>()));
    all.insert(QStringLiteral("AttentionIconName"), QString());
    all.insert(QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(QList<ItemPicture>()));
    all.insert(QStringLiteral("AttentionMovieName"), QString());
    ItemToolTip tip;
    // Only the title is filled; the tooltip's icon, pictures and text go out empty.
    tip.title = tooltip;
    all.insert(QStringLiteral("ToolTip"), QVariant::fromValue(tip));
    return all;
  }

  // Clicks and scrolls go on to the toolkit's item, which tells the icon;
  // the program's own item hands them on after its answer has gone, as
  // the menu it opens runs a loop of its own.
  bool forward_click(const QString& member, const QVariantList& args) {
    if (own) return own_click(member, args.value(0).toInt(), args.value(1).toInt());
    if (toolkit_adaptor == nullptr) return false;
    // Held in a local because invokeMethod gets a pointer into its data.
    const QByteArray name = member.toLatin1();
    // Handled apart from the clicks as its second argument is a string; invokeMethod finds a
    // method only when the argument types match.
    if (member == QLatin1String("Scroll")) {
      return QMetaObject::invokeMethod(toolkit_adaptor, name.constData(),
                                       Q_ARG(int, args.value(0).toInt()),
                                       Q_ARG(QString, args.value(1).toString()));
    }
    // The name comes from the bus, so just these members are passed on to be looked up in the
    // adaptor. False here makes handleMessage() answer UnknownMethod.
    if (member != QLatin1String("Activate") && member != QLatin1String("ContextMenu") &&
        member != QLatin1String("SecondaryActivate")) {
      return false;
    }
    return QMetaObject::invokeMethod(toolkit_adaptor, name.constData(),
                                     Q_ARG(int, args.value(0).toInt()),
                                     Q_ARG(int, args.value(1).toInt()));
  }

  bool own_click(const QString& member, int x, int y) {
    NotifierItem* target = item;
    if (member == QLatin1String("Activate")) {
      // Queued, so handleMessage() sends its reply first. Whether a callback is set is tested when
      // the queued call runs, not now.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [target] { if (target->on_activate) target->on_activate(); }, Qt::QueuedConnection);
      return true;
    }
    if (member == QLatin1String("ContextMenu")) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [target, x, y] { if (target->on_context_menu) target->on_context_menu(x, y); },
          Qt::QueuedConnection);
      return true;
    }
    // These two are accepted without any effect, so a panel that sends them gets an empty reply
    // and no error.
    return member == QLatin1String("SecondaryActivate") || member == QLatin1String("Scroll");
  }
};

NotifierItem::NotifierItem() = default;

NotifierItem::~NotifierItem() { release(); }

// False as well when the connection has dropped or another object sits at the path, so an existing
// object_ alone doesn't mean that panels can reach the item.
bool NotifierItem::serving() const {
  return object_ != nullptr && object_->connection.isConnected() &&
         object_->connection.objectRegisteredAt(kItemPath) == object_.get();
}

namespace {

// The toolkit's connection for its n-th item.
QDBusConnection toolkit_connection(int n) {
  // Looks up an existing connection by name and opens none; an unknown name gives one that is not
  // connected. Process 4321 and n = 2 give org.kde.StatusNotifierItem-4321-2.
  return QDBusConnection(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(n));
}

QObject* toolkit_item_at(const QDBusConnection& bus) {
  return bus.isConnected() ? bus.objectRegisteredAt(kItemPath) : nullptr;
}

}  // namespace

bool NotifierItem::toolkit_serves() {
  // Once taken over, the path holds this program's object instead; it
  // counts as well.
  for (int n = 1; n <= kItemConnectionsTried; ++n) {
    // The numbers may have gaps, so a connection that is missing or has nothing at the path is
    // passed over and the search goes on.
    if (toolkit_item_at(toolkit_connection(n)) != nullptr) return true;
  }
  return false;
}

bool NotifierItem::take_over(const std::string& theme_folder, int32_t icon_id,
                             const std::string& tooltip) {
  // When an object is already served, be it taken over or the program's own, the call just renews
  // its look and returns true.
  if (!serving()) {
    release();
    register_item_types();
    for (int n = 1; n <= kItemConnectionsTried && object_ == nullptr; ++n) {
      QDBusConnection bus = toolkit_connection(n);
      QObject* toolkit_item = toolkit_item_at(bus);
      if (toolkit_item == nullptr) continue;
      auto object = std::make_unique<Object>(bus, toolkit_item);
      // A path holds one object at a time, so the toolkit's has to leave first. If the new one
      // can't be registered, the toolkit's item goes back with its adaptors exported and the next
      // number is tried.
      bus.unregisterObject(kItemPath);
      if (bus.registerVirtualObject(kItemPath, object.get())) {
        object_ = std::move(object);
      } else {
        bus.registerObject(kItemPath, toolkit_item);
      }
    }
    if (object_ == nullptr) return false;
  }
  object_->theme_folder = QString::fromStdString(theme_folder);
  object_->icon_id = icon_id;
  object_->tooltip = QString::fromStdString(tooltip);
  // A panel that read the toolkit's item meanwhile reads this one anew.
  object_->send_signal(QStringLiteral("NewIcon"));
  object_->send_signal(QStringLiteral("NewToolTip"));
  return true;
}

// True means that the item is served now. False means that an attempt has begun or is still
// running, and its outcome comes through on_own_made.
bool NotifierItem::serve_own(const std::string& title) {
  if (object_ != nullptr && object_->own && serving()) return true;
  if (making_) return false;
  release();
  register_item_types();
  // Set after release(), which clears the flag and the token.
  making_ = true;
  making_token_ = std::make_shared<char>();
  // The name differs for each attempt (-1, then -2) because connectToBus hands back an existing
  // connection of the same name, perhaps a dead one.
  const QString name = kOwnItemConnection + QStringLiteral("-%1").arg(++own_attempts_);
  // The connection's set-up waits on the bus: not on the main thread. Its
  // answer comes back through the application's queue, for this attempt
  // only.
  std::thread([this, token = std::weak_ptr<char>(making_token_), name, title] {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, token, bus, title] {
          // release() drops the token, so a late answer finds it expired. this is not touched
          // before the test, and the connection nobody wants any more is closed here.
          if (token.expired()) {
            QDBusConnection::disconnectFromBus(bus.name());
            return;
          }
          own_connected(bus, title);
        },
        Qt::QueuedConnection);
  }).detach();
  return false;
}

// The item goes by its connection's unique name alone. Under a name of its
// own, GNOME Shell's AppIndicator extension watches that name as it builds
// its proxy, and the name's first answer, when it comes after the
// properties, wipes the Id and Menu just read: the extension then drops a
// live item. Its connection has no other name to watch.
void NotifierItem::own_connected(const QDBusConnection& bus, const std::string& title) {
  // Without a unique name there would be nothing to offer to the watcher.
  if (!bus.isConnected() || bus.baseService().isEmpty()) {
    own_failed(bus);
    return;
  }
  own_named(bus, title, bus.baseService());
}

void NotifierItem::own_named(const QDBusConnection& bus, const std::string& title,
                             const QString& service) {
  // Ends the attempt before on_own_made can run, so that a handler may call serve_own() again.
  done_making();
  auto object = std::make_unique<Object>(bus, nullptr);
  object->own = true;
  object->title = QString::fromStdString(title);
  object->item = this;
  object->service = service;
  // The menu is served only once the item has its path. If either fails, both are undone and the
  // object is gone before own_failed() closes the connection.
  if (!object->connection.registerVirtualObject(kItemPath, object.get()) ||
      !menu_.serve(object->connection, kOwnMenuPath)) {
    object->connection.unregisterObject(kItemPath);
    menu_.stop();
    object.reset();
    own_failed(bus);
    return;
  }
  // In place before the callback, so that the handler already finds own_connection() and
  // own_service() filled.
  object_ = std::move(object);
  if (on_own_made) on_own_made(true);
}

void NotifierItem::own_failed(const QDBusConnection& bus) {
  sim::log_printf("tray: no item of its own on the session bus\n");
  done_making();
  // QtDBus keeps a named connection until it is disconnected by name, so dropping the handle would
  // not close it.
  QDBusConnection::disconnectFromBus(bus.name());
  if (on_own_made) on_own_made(false);
}

void NotifierItem::done_making() {
  making_ = false;
  making_token_.reset();
}

// Sends both signals even when nothing has changed, unlike set_icon() and set_tooltip(), which
// compare first.
void NotifierItem::set_look(const std::string& theme_folder, int32_t icon_id,
                            const std::string& tooltip) {
  if (object_ == nullptr) return;
  object_->theme_folder = QString::fromStdString(theme_folder);
  object_->icon_id = icon_id;
  object_->tooltip = QString::fromStdString(tooltip);
  object_->send_signal(QStringLiteral("NewIcon"));
  object_->send_signal(QStringLiteral("NewToolTip"));
}

// Points into object_, so it holds until the item is released or replaced. Null for an item taken
// over from the toolkit.
const QDBusConnection* NotifierItem::own_connection() const {
  return object_ != nullptr && object_->own ? &object_->connection : nullptr;
}

QString NotifierItem::own_service() const {
  return object_ != nullptr && object_->own ? object_->service : QString();
}

void NotifierItem::set_icon(int32_t icon_id) {
  // An unchanged icon sends nothing, which spares the panels a new read of all the pictures.
  if (object_ == nullptr || object_->icon_id == icon_id) return;
  object_->icon_id = icon_id;
  // The new value is kept even when the item is not being served; only the signal is left out.
  if (serving()) object_->send_signal(QStringLiteral("NewIcon"));
}

void NotifierItem::set_tooltip(const std::string& tooltip) {
  QString text = QString::fromStdString(tooltip);
  if (object_ == nullptr || object_->tooltip == text) return;
  object_->tooltip = text;
  if (serving()) object_->send_signal(QStringLiteral("NewToolTip"));
}

// Does no harm when nothing is served. Clearing the token also turns away the answer of an attempt
// still under way.
void NotifierItem::release() {
  making_ = false;
  making_token_.reset();
  if (object_ == nullptr) return;
  // Done while the object still exists, and only if the path still holds it, so that another
  // object registered there stays.
  if (serving()) object_->connection.unregisterObject(kItemPath);
  const bool own = object_->own;
  // Copied because the object, and its handle with it, is gone before the connection is closed.
  const QString connection = object_->connection.name();
  // A taken-over item ends here: its connection is the toolkit's and stays open.
  object_.reset();
  // The name goes with the connection: a watcher drops the item.
  if (!own) return;
  menu_.stop();
  QDBusConnection::disconnectFromBus(connection);
}

}  // namespace tavik
