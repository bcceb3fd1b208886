#include "desktop/window/app_identity.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <vector>

#include "desktop/tray/app_icon_art.h"

namespace tavik {

namespace {

// The launcher's sizes (cmake/install.cmake) up to 128 pixels: 256 would
// add a quarter of a megabyte to every window for no panel that shows it.
constexpr int32_t kApplicationIconSizes[] = {16, 24, 32, 48, 64, 128};

}  // namespace

char** with_window_class(int& argc, char** argv) {
  static std::vector<char*> arguments;
  static char name_option[] = "-name";
  static char name[] = "Quillop";
  arguments.assign(argv, argv + argc);
  arguments.push_back(name_option);
  arguments.push_back(name);
  arguments.push_back(nullptr);
  argc = static_cast<int>(arguments.size()) - 1;
  return arguments.data();
}

QIcon application_icon() {
  static const QIcon icon = [] {
    QIcon made;
    ArgbPicture art;
    if (!resting_frame(art)) return made;
    for (int32_t side : kApplicationIconSizes) {
      std::vector<uint32_t> pixels = icon_pixels(art, side);
      QImage image(side, side, QImage::Format_ARGB32);
      for (int32_t y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < side; ++x) row[x] = pixels[static_cast<size_t>(y * side + x)];
      }
      made.addPixmap(QPixmap::fromImage(image));
    }
    return made;
  }();
  return icon;
}

void name_windows() {
  // The toolkit reads the class from the name once, at the first window.
  QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
  QApplication::setWindowIcon(application_icon());
}

}  // namespace tavik
