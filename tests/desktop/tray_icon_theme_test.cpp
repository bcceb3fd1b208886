#include "desktop/tray/tray_icon_theme.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavik {
namespace {

namespace fs = std::filesystem;

// What a program that ended early left is replaced; the folder is the
// user's alone, holds every state at every size, and goes with the theme.
TEST(TrayIconTheme, ReplacesLeftoversStaysPrivateAndGoesWithTheTheme) {
  char room[] = "/tmp/quillop-theme-XXXXXX";
  ASSERT_NE(::mkdtemp(room), nullptr);
  const fs::path folder = fs::path(room) / "tray-icons";
  fs::create_directories(folder / "stale");
  std::ofstream(folder / "stale" / "old.png") << "old";
  {
    TrayIconTheme theme;
    ASSERT_TRUE(theme.create(folder.string()));
    EXPECT_EQ(theme.folder(), folder.string());
    EXPECT_FALSE(fs::exists(folder / "stale"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
      std::string name = std::to_string(side) + "x" + std::to_string(side);
      fs::path size = folder / "hicolor" / name / "apps";
      for (int32_t icon_id : {2, 3, 4}) {
        EXPECT_TRUE(fs::is_regular_file(size / (tray_icon_name(icon_id) + ".png"))) << side;
      }
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "hicolor" / "index.theme"));
  }
  EXPECT_FALSE(fs::exists(folder));
  fs::remove_all(room);
}

TEST(TrayIconTheme, AFolderThatCannotBeMadeLeavesNoTheme) {
  TrayIconTheme theme;
  EXPECT_FALSE(theme.create("/proc/quillop-no-such/tray-icons"));
  EXPECT_TRUE(theme.folder().empty());
}

}  // namespace
}  // namespace tavik
