// The character window on its own: the ghost idles in it on the first
// screen's bottom right, as the program shows it, until SIGTERM or the given
// number of seconds. For the X11 acceptance test and the idle benchmark.
//   desktop_window_host [--scale N] [--seconds N] [--frame FILE.png]

#include <signal.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "character/ghost/ghost_character.h"
#include "character/view/character_view.h"
#include "core/platform_services.h"
#include "desktop/window/character_window.h"
#include "desktop/window/placement.h"
#include "desktop/web/png_encoder.h"
#include "ui/display.h"
#include "ui/runtime.h"

namespace {

using namespace tavik;

constexpr int32_t kTextPx = 29;
constexpr uint32_t kAnimatingWaitMs = 10;
constexpr uint32_t kStillWaitMs = 45;

volatile sig_atomic_t g_stop = 0;

class Host final : public WindowHost {
 public:
  int32_t font_px_for_scale(int32_t) const override { return kTextPx; }
  void set_geometry(const WindowGeometry&) override {}
  void set_bubble_anchor(int32_t, int32_t, int32_t, int32_t) override {}
  void on_touch(bool, bool, int32_t, int32_t) override {}
  vormelind::CharacterView* view() override { return &character; }

  vormelind::CharacterView character;
};

}  // namespace

int main(int argc, char** argv) {
  int32_t scale = 0;
  int seconds = 0;
  const char* frame = nullptr;  // the last picture, written at the end
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--frame") == 0) frame = argv[i + 1];
  }
  signal(SIGTERM, [](int) { g_stop = 1; });
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");  // device pixels, as the program runs
  QApplication app(argc, argv);

  ui::Runtime runtime([] { return sim::millis(); });
  Host host;
  CharacterWindow window;
  if (!window.create(runtime, &host)) return 3;
  MonitorChoice choice = choose_monitor(Placement{}, list_monitors(), 3, false);
  window.set_scale(scale > 0 ? scale : choice.scale);
  window.move_to(choice.x, choice.y);
  host.character.set_character(&vormelind::kGhostCharacter, sim::millis());
  host.character.create(window.display()->screen(), window.geometry().margin_x,
                        window.geometry().margin_top, window.scale());
  window.show(true);

  uint32_t start_ms = sim::millis();
  QTimer turn;
  turn.setSingleShot(true);
  turn.setTimerType(Qt::PreciseTimer);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    uint32_t now = sim::millis();
    if (g_stop || (seconds > 0 && now - start_ms >= uint32_t(seconds) * 1000)) {
      // exit, not quit: quit first asks the windows, and this one never closes.
      QCoreApplication::exit(0);
      return;
    }
    host.character.tick(now);
    window.track_cursor(now);
    uint32_t wait = window.render();
    uint32_t cap = host.character.is_animating() ? kAnimatingWaitMs : kStillWaitMs;
    turn.start(static_cast<int>(std::max<uint32_t>(1, std::min(wait, cap))));
  });
  turn.start(0);
  app.exec();
  std::printf("presents %u flushes %u\n", window.presents(), window.flushes());
  if (frame != nullptr) {
    std::string png = encode_png(window.pixels().data(), window.width(), window.height());
    if (FILE* f = std::fopen(frame, "wb")) {
      std::fwrite(png.data(), 1, png.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
