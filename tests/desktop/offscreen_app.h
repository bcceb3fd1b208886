#pragma once

#include <QApplication>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace tavik {

// One offscreen application per test program, on one 1920 x 1080 screen.
inline QApplication& offscreen_app() {
  static QApplication* app = [] {
    std::string config = testing::TempDir() + "quillop-screens.json";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fputs(R"({"screens": [{"name": "OFF-1", "x": 0, "y": 0, "width": 1920,
                  "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
                 f);
      std::fclose(f);
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");  // device pixels, as the program runs
    static std::string platform = "offscreen:configfile=" + config;
    static int argc = 3;
    static char* argv[] = {const_cast<char*>("window_test"), const_cast<char*>("-platform"),
                           platform.data(), nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace tavik
