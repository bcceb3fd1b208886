/*
 * Serves a table of menu entries as a D-Bus object and turns clicks reported by a panel into
 * command ids. BusMenu::serve registers an Object on the connection; set_entries then gives it a
 * table, which bus_menu_nodes flattens into numbered nodes, and signals the change. The panel's
 * calls arrive in handleMessage, which answers from those nodes. A click goes through pick, which
 * queues on_command on the application's event loop. serve has to come before set_entries, because
 * a table given without a served object is dropped.
 */
#include "desktop/tray/bus_menu.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>

#include <utility>

namespace tavik {

// The menu's wire types: a node with its children, each child in a variant
// ((ia{sv}av)), and the properties of one node ((ia{sv})).
struct BusMenuLayout {
  int number = 0;
  QVariantMap properties;
  QList<BusMenuLayout> children;
};

struct BusMenuProperties {
  int number = 0;
  QVariantMap properties;
};

}  // namespace tavik

// Stands outside the namespace because the macro specialises a Qt template, which has to happen at
// global scope.
Q_DECLARE_METATYPE(tavik::BusMenuLayout)
Q_DECLARE_METATYPE(tavik::BusMenuProperties)

namespace tavik {

// Writes number, properties and children in the order the signature (ia{sv}av) demands. Each child
// goes out as a variant holding another BusMenuLayout, so its own children are written by this
// same operator through the registered type.
QDBusArgument& operator<<(QDBusArgument& out, const BusMenuLayout& node) {
  out.beginStructure();
  out << node.number << node.properties;
  // The element type is named up front, so that a node without children still sends a correctly
  // typed empty array.
  out.beginArray(qMetaTypeId<QDBusVariant>());
  for (const BusMenuLayout& child : node.children) {
    out << QDBusVariant(QVariant::fromValue(child));
  }
  out.endArray();
  out.endStructure();
  return out;
}

// Only sent, never read; the toolkit's type registration asks for both ways.
const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuLayout& node) {
  in.beginStructure();
  in >> node.number >> node.properties;
  in.beginArray();
  // Children are read to move past them and then dropped; node.children is not filled.
  while (!in.atEnd()) {
    QDBusVariant child;
    in >> child;
  }
  in.endArray();
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const BusMenuProperties& item) {
  out.beginStructure();
  out << item.number << item.properties;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuProperties& item) {
  in.beginStructure();
  in >> item.number >> item.properties;
  in.endStructure();
  return in;
}

namespace bus_menu_wire {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint32_t kVersion = 3;
// The panel scales the glyphs of the menu it draws for itself.
constexpr int32_t kGlyphDpi = 96;

// What introspection tells a caller. The signatures have to agree with the replies built in
// handleMessage: the "u" and "(ia{sv}av)" of GetLayout, for example, are the revision and a
// BusMenuLayout.
constexpr char kXml[] = R"xml(
<interface name="com.canonical.dbusmenu">
<property name="Version" type="u" access="read"/>
<property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconThemePath" type="as" access="read"/>
<method name="GetLayout">
<arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
<arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/>
</method>
<method name="GetGroupProperties">
<arg type="ai" direction="in"/><arg type="as" direction="in"/>
<arg type="a(ia{sv})" direction="out"/>
</method>
<method name="GetProperty">
<arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
</method>
<method name="Event">
<arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/>
<arg type="u" direction="in"/>
</method>
<method name="EventGroup">
<arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/>
</method>
<method name="AboutToShow">
<arg type="i" direction="in"/><arg type="b" direction="out"/>
</method>
<method name="AboutToShowGroup">
<arg type="ai" direction="in"/><arg type="ai" direction="out"/><arg type="ai" direction="out"/>
</method>
<signal name="ItemsPropertiesUpdated">
<arg type="a(ia{sv})"/><arg type="a(ias)"/>
</signal>
<signal name="LayoutUpdated">
<arg type="u"/><arg type="i"/>
</signal>
<signal name="ItemActivationRequested">
<arg type="i"/><arg type="u"/>
</signal>
</interface>
<interface name="org.freedesktop.DBus.Properties">
<method name="Get">
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
</method>
<method name="GetAll">
<arg type="s" direction="in"/><arg type="a{sv}" direction="out"/>
</method>
</interface>)xml";

void register_types() {
  // The static's initialiser runs on the first call only, so serve may call this each time. The
  // list type is registered as well, since GetGroupProperties replies with it.
  static const bool registered = [] {
    qDBusRegisterMetaType<BusMenuLayout>();
    qDBusRegisterMetaType<BusMenuProperties>();
    qDBusRegisterMetaType<QList<BusMenuProperties>>();
    return true;
  }();
  (void)registered;
}

// "_" marks an access key in a panel's label; a plain one is doubled.
QString label(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('_'), QStringLiteral("__"));
}

// The glyph's own square of the common-width bitmap, as a PNG.
QByteArray glyph_png(MenuGlyph glyph) {
  GlyphImage bitmap = menu_item_bitmap(glyph, kGlyphDpi);
  int32_t side = bitmap.height;
  QImage image(side, side, QImage::Format_ARGB32);
  // At 96 dpi the bitmap is 38 wide and 16 high, so the square starts at column (38 - 16) / 2 =
  // 11.
  int32_t left = (bitmap.width - side) / 2;
  for (int32_t y = 0; y < side; ++y) {
    // Format_ARGB32 keeps a pixel as one 32-bit 0xAARRGGBB value, the layout of the bitmap's
    // pixels, so they can be copied unchanged.
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int32_t x = 0; x < side; ++x) {
      row[x] = bitmap.pixels[static_cast<size_t>(y * bitmap.width + left + x)];
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// A null entry stands for the menu itself, which has number 0 and no entry of its own. A separator
// carries its type and nothing else.
QVariantMap properties_of(const MenuEntry* entry) {
  QVariantMap properties;
  if (entry == nullptr) {
    properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
  }
  if (entry->kind == MenuEntry::Kind::separator) {
    properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    return properties;
  }
  properties.insert(QStringLiteral("label"), label(entry->text));
  properties.insert(QStringLiteral("enabled"), entry->enabled);
  if (entry->has_glyph) properties.insert(QStringLiteral("icon-data"), glyph_png(entry->glyph));
  if (entry->kind == MenuEntry::Kind::submenu) {
    properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  }
  if (entry->radio) {
    properties.insert(QStringLiteral("toggle-type"), QStringLiteral("radio"));
    properties.insert(QStringLiteral("toggle-state"), entry->checked ? 1 : 0);
  }
  return properties;
}

// An empty list of names asks for everything; a name the node does not have is left out of the
// result.
QVariantMap only(const QVariantMap& properties, const QStringList& names) {
  if (names.isEmpty()) return properties;
  QVariantMap kept;
  for (const QString& name : names) {
    auto found = properties.constFind(name);
    if (found != properties.constEnd()) kept.insert(name, found.value());
  }
  return kept;
}

}  // namespace bus_menu_wire

// Numbers entries depth first: for A, a submenu S with B and C, then D, the numbers are A 1, S 2,
// B 3, C 4, D 5, where B and C have parent 2 and the others 0. The nodes point into entries, so
// that vector must outlive them and stay unchanged.
std::vector<BusMenuNode> bus_menu_nodes(const std::vector<MenuEntry>& entries) {
  std::vector<BusMenuNode> nodes;
  // Starts at 1 because 0 is the menu itself.
  int32_t next = 1;
  // A lambda cannot name itself, so it is passed to itself as self. All levels share next, which
  // keeps the numbers unique across submenus.
  auto walk = [&](auto& self, const std::vector<MenuEntry>& level, int32_t parent) -> void {
    for (const MenuEntry& entry : level) {
      int32_t number = next++;
      nodes.push_back({number, parent, &entry});
      if (entry.kind == MenuEntry::Kind::submenu) self(self, entry.items, number);
    }
  };
  walk(walk, entries, 0);
  return nodes;
}

// The object the connection calls, holding the table, its nodes and the revision. The connection
// keeps its plain address, so it lives on the heap and has to be unregistered before it is
// destroyed.
class BusMenu::Object final : public QDBusVirtualObject {
 public:
  explicit Object(const QDBusConnection& bus) : connection(bus) {}

  QString introspect(const QString&) const override {
    return QString::fromLatin1(bus_menu_wire::kXml);
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    QDBusMessage reply;
    // The properties interface is told apart first; other calls are chosen by member name alone.
    // Each branch fills reply, which is sent once at the end, and returning true tells Qt that the
    // message has been dealt with.
    if (message.interface() == bus_menu_wire::kProperties) {
      reply = answer_property(message, member, args);
    } else if (member == QLatin1String("Introspect")) {
      reply = message.createReply(QStringLiteral("<node>") + introspect({}) + QStringLiteral("</node>"));
    } else if (member == QLatin1String("GetLayout")) {
      // value() gives an empty variant for an argument that was not sent, so a missing number or
      // depth reads as 0 and missing names as an empty list.
      BusMenuLayout layout = layout_of(args.value(0).toInt(), args.value(1).toInt(),
                                       args.value(2).toStringList());
      reply = message.createReply({QVariant::fromValue(revision), QVariant::fromValue(layout)});
    } else if (member == QLatin1String("GetGroupProperties")) {
      reply = message.createReply(QVariant::fromValue(
          group_properties(qdbus_cast<QList<int>>(args.value(0)), args.value(1).toStringList())));
    } else if (member == QLatin1String("GetProperty")) {
      QVariantMap properties = properties_at(args.value(0).toInt());
      reply = message.createReply(QVariant::fromValue(
          QDBusVariant(properties.value(args.value(1).toString()))));
    } else if (member == QLatin1String("Event")) {
      reply = message.createReply();
      // Events other than a click are acknowledged and otherwise ignored.
      if (args.value(1).toString() == QLatin1String("clicked")) pick(args.value(0).toInt());
    } else if (member == QLatin1String("EventGroup")) {
      reply = message.createReply(QVariant::fromValue(event_group(args.value(0))));
    } else if (member == QLatin1String("AboutToShow")) {
      // False says that no new layout needs fetching before the menu opens: set_entries has
      // already announced any change.
      reply = message.createReply(false);
    } else if (member == QLatin1String("AboutToShowGroup")) {
      reply = message.createReply({QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())});
    } else {
      reply = message.createErrorReply(QDBusError::UnknownMethod, member);
    }
    bus.send(reply);
    return true;
  }

  void set_entries(std::vector<MenuEntry> now) {
    // Compares the whole tree, submenus included, so handing in the same table again neither
    // raises the revision nor wakes the panel.
    if (now == entries) return;
    entries = std::move(now);
    // Has to follow the assignment at once, since the old nodes point into the table that was just
    // replaced.
    nodes = bus_menu_nodes(entries);
    ++revision;
    // Sent after the increase, so a GetLayout made in answer returns the announced revision. The
    // closing 0 names the menu itself as the changed parent: one added entry can shift the numbers
    // of those after it, so the whole tree is to be read again.
    connection.send(QDBusMessage::createSignal(path, bus_menu_wire::kInterface,
                                               QStringLiteral("LayoutUpdated"))
                    << QVariant::fromValue(revision) << 0);
  }

  QDBusConnection connection;
  QString path;
  std::vector<MenuEntry> entries;
  std::vector<BusMenuNode> nodes;
  uint32_t revision = 1;
  // Points at the owning BusMenu's on_command rather than copying it, so a handler assigned after
  // serve is still the one called.
  std::function<void(int32_t)>* on_command = nullptr;

 private:
  // Null for an unknown number, and also for 0, which has no node.
  const BusMenuNode* node(int32_t number) const {
    for (const BusMenuNode& n : nodes) {
      if (n.number == number) return &n;
    }
    return nullptr;
  }

  QVariantMap properties_at(int32_t number) const {
    const BusMenuNode* found = node(number);
    return bus_menu_wire::properties_of(found != nullptr ? found->entry : nullptr);
  }

  // Builds the subtree under number. Depth 0 gives the node alone, 1 adds its direct children, and
  // a negative depth goes all the way down because it is passed on as -1. Scanning nodes from the
  // front keeps the children in menu order.
  BusMenuLayout layout_of(int32_t number, int32_t depth, const QStringList& names) const {
    BusMenuLayout layout;
    layout.number = number;
    layout.properties = bus_menu_wire::only(properties_at(number), names);
    if (depth == 0) return layout;
    for (const BusMenuNode& child : nodes) {
      if (child.parent == number) {
        layout.children.append(layout_of(child.number, depth < 0 ? -1 : depth - 1, names));
      }
    }
    return layout;
  }

  QList<BusMenuProperties> group_properties(const QList<int>& numbers,
                                            const QStringList& names) const {
    QList<BusMenuProperties> all;
    for (int number : numbers) {
      // Unknown numbers are skipped here because properties_at would describe them like the menu
      // itself; 0 is let through because that description is right for it.
      if (number != 0 && node(number) == nullptr) continue;
      all.append({number, bus_menu_wire::only(properties_at(number), names)});
    }
    return all;
  }

  QList<int> event_group(const QVariant& events) {
    QList<int> unknown;
    // Const on purpose: QDBusArgument overloads beginArray and beginStructure, and the const
    // versions are the ones that read.
    const QDBusArgument list = events.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      int number = 0;
      QString event;
      QDBusVariant data;
      uint time = 0;
      list.beginStructure();
      // The fields can only be read in sequence, so data and time are taken too, though nothing
      // uses them.
      list >> number >> event >> data >> time;
      list.endStructure();
      if (node(number) == nullptr) {
        unknown.append(number);
      } else if (event == QLatin1String("clicked")) {
        pick(number);
      }
    }
    list.endArray();
    return unknown;
  }

  // After the answer has gone: a command may open a dialog of its own.
  void pick(int32_t number) {
    const BusMenuNode* found = node(number);
    // Separators and submenus have no command to run, so a click on one ends here.
    if (found == nullptr || found->entry->kind != MenuEntry::Kind::command) return;
    int32_t id = found->entry->id;
    // The pointer and the id are copied out because set_entries may have replaced the nodes by the
    // time the queued call runs.
    std::function<void(int32_t)>* command = on_command;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [command, id] { if (*command) (*command)(id); },
        Qt::QueuedConnection);
  }

  QDBusMessage answer_property(const QDBusMessage& message, const QString& member,
                               const QVariantList& args) const {
    QVariantMap all;
    all.insert(QStringLiteral("Version"), QVariant::fromValue(bus_menu_wire::kVersion));
    all.insert(QStringLiteral("TextDirection"), QStringLiteral("ltr"));
    all.insert(QStringLiteral("Status"), QStringLiteral("normal"));
    all.insert(QStringLiteral("IconThemePath"), QStringList());
    if (member == QLatin1String("GetAll")) return message.createReply(QVariant(all));
    auto found = all.constFind(args.value(1).toString());
    // A Set, or any other member, ends in the same error as an unknown name, so the properties are
    // read-only.
    if (member != QLatin1String("Get") || found == all.constEnd()) {
      return message.createErrorReply(QDBusError::UnknownProperty, args.value(1).toString());
    }
    // Get is declared to return a variant, hence the QDBusVariant around the value; GetAll sends
    // the map as it is.
    return message.createReply(QVariant::fromValue(QDBusVariant(found.value())));
  }
};

BusMenu::BusMenu() = default;

BusMenu::~BusMenu() { stop(); }

void BusMenu::stop() {
  if (object_ == nullptr) return;
  // Unregistering comes before the reset, so the connection never holds the address of a deleted
  // object. A connection that has already dropped is left alone.
  if (object_->connection.isConnected()) object_->connection.unregisterObject(object_->path);
  object_.reset();
}

bool BusMenu::serve(const QDBusConnection& bus, const char* path) {
  bus_menu_wire::register_types();
  auto object = std::make_unique<Object>(bus);
  object->path = QString::fromLatin1(path);
  object->on_command = &on_command;
  // Path and handler are in place before the object can be reached. If registering fails, the new
  // object is destroyed on return and object_ stays as it was.
  if (!object->connection.registerVirtualObject(object->path, object.get())) return false;
  object_ = std::move(object);
  return true;
}

void BusMenu::set_entries(std::vector<MenuEntry> entries) {
  if (object_ != nullptr) object_->set_entries(std::move(entries));
}

}  // namespace tavik
