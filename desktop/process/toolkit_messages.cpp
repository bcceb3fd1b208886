#include "desktop/process/toolkit_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

#include "core/platform_services.h"

namespace tavik {
namespace {

// Above the three standard descriptors, so the log can never take it.
constexpr int kLowestCopyFd = 3;

std::atomic<int> g_toolkit_fd{-1};
std::atomic<void (*)()> g_refuse_start{nullptr};

void write_toolkit_message(QtMsgType type, const QMessageLogContext& context,
                           const QString& text) {
  // Its own advice (reinstall the program) would mislead: the program says why.
  if (type == QtFatalMsg) {
    if (void (*refuse)() = g_refuse_start.load()) refuse();
  }
  const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit() + '\n';
  const int fd = g_toolkit_fd.load();
  if (fd >= 0) (void)!::write(fd, line.constData(), static_cast<size_t>(line.size()));
  // The program ends with this one; the log says why.
  if (type == QtFatalMsg) sim::log_printf("qt: %s", line.constData());
}

}  // namespace

void send_toolkit_messages_to(int fd) {
  g_toolkit_fd.store(fd);
  qInstallMessageHandler(write_toolkit_message);
}

void watch_toolkit_start(void (*refuse)()) {
  g_refuse_start.store(refuse);
  send_toolkit_messages_to(STDERR_FILENO);
}

void toolkit_started() { g_refuse_start.store(nullptr); }

void keep_toolkit_messages_out_of_log() {
  if (::isatty(STDERR_FILENO) != 1) {
    send_toolkit_messages_to(-1);
    return;
  }
  send_toolkit_messages_to(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, kLowestCopyFd));
}

}  // namespace tavik
