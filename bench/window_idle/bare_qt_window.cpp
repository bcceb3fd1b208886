// The floor any Qt window pays: a frameless, translucent, always-on-top
// window that repaints a 96 x 96 block 25 times a second. SIGUSR1 prints
// "presents N" (pictures painted so far) without waking it otherwise.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kBlock = 96;
constexpr int kFrameMs = 40;
// The signal handler writes to end 1 and the event loop reads from end 0.
int g_signal_pipe[2] = {-1, -1};

// Runs in signal context, where printf is not allowed, so it only writes a byte and leaves the
// printing to the event loop.
void on_usr1(int) {
  const char one = 1;
  static_cast<void>(::write(g_signal_pipe[1], &one, 1));
}

class Block final : public QWidget {
 public:
  Block()
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kBlock, kBlock);
    move(1700, 900);
  }
  long presents = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Source mode stores the alpha of 200 as given instead of blending with what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Green cycles through 40 to 239 (picture 199 gives 239, picture 200 gives 40 again), so
    // successive pictures differ.
    painter.fillRect(rect(), QColor(40, 40 + presents % 200, 120, 200));
    ++presents;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Block block;
  block.show();
  QTimer frames;
  // update() only schedules a paint and pending ones merge, so paintEvent does the counting, not
  // the timer.
  QObject::connect(&frames, &QTimer::timeout, [&] { block.update(); });
  frames.start(kFrameMs);
  // Must come before the notifier and the handler, which both use these descriptors.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) return 1;
  QSocketNotifier asked(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&asked, &QSocketNotifier::activated, [&] {
    char byte;
    static_cast<void>(::read(g_signal_pipe[0], &byte, 1));
    std::printf("presents %ld\n", block.presents);
    // Stdout is fully buffered when piped, so the reader would otherwise wait for the line.
    std::fflush(stdout);
  });
  signal(SIGUSR1, on_usr1);
  return app.exec();
}
