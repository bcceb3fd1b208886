#include "desktop/process/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace tavik {

namespace {

// The bus answers at once for a missing service; a service that hangs
// must not hold the program's end back for long.
constexpr int kNoticeAnswerMs = 3000;
constexpr int kServerChoosesTimeout = -1;

}  // namespace

bool show_desktop_notice(const std::string& summary, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  notify.setArguments({QStringLiteral("Quillop"), 0u, QStringLiteral("quillop"),
                       QString::fromStdString(summary), QString::fromStdString(body),
                       QStringList(), QVariantMap(), kServerChoosesTimeout});
  QDBusMessage reply = bus.call(notify, QDBus::Block, kNoticeAnswerMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace tavik
