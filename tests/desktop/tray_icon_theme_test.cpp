#include "desktop/tray/tray_icon_theme.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "desktop/tray/tray_pictures.h"
#include "platform/private_file.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {
std::atomic<int> syncs_asked{0};
}  // namespace

// Every sync this test program asks for is counted on its way to the kernel.
extern "C" int fsync(int fd) {
  ++syncs_asked;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
  ++syncs_asked;
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace tavik {
namespace {

namespace fs = std::filesystem;

fs::path picture_path(const fs::path& folder, int32_t side, int32_t icon_id) {
  std::string size = std::to_string(side) + "x" + std::to_string(side);
  return folder / "hicolor" / size / "apps" / (tray_icon_name(icon_id) + ".png");
}

class TrayIconThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::mkdtemp(room_), nullptr);
    folder_ = fs::path(room_) / "tray-icons";
  }
  void TearDown() override { fs::remove_all(room_); }

  char room_[32] = "/tmp/quillop-theme-XXXXXX";
  fs::path folder_;
};

// What a program that ended early left is replaced; the folder is the
// user's alone, holds every state at every size, and goes with the theme.
TEST_F(TrayIconThemeTest, ReplacesLeftoversStaysPrivateAndGoesWithTheTheme) {
  fs::create_directories(folder_ / "stale");
  std::ofstream(folder_ / "stale" / "old.png") << "old";
  {
    TrayIconTheme theme;
    ASSERT_TRUE(theme.create(folder_.string()));
    EXPECT_EQ(theme.folder(), folder_.string());
    EXPECT_FALSE(fs::exists(folder_ / "stale"));
    struct stat info {};
    ASSERT_EQ(::stat(folder_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
      for (int32_t icon_id : {2, 3, 4}) {
        EXPECT_TRUE(fs::is_regular_file(picture_path(folder_, side, icon_id))) << side;
      }
    }
    EXPECT_TRUE(fs::is_regular_file(folder_ / "hicolor" / "index.theme"));
  }
  EXPECT_FALSE(fs::exists(folder_));
}

// An independent decoder reads every picture back as the drawing, pixel
// for pixel with its alpha, from files packed to well under the size of
// their raw pixels.
TEST_F(TrayIconThemeTest, EveryPictureIsTheDrawingPacked) {
  TrayIconTheme theme;
  ASSERT_TRUE(theme.create(folder_.string()));
  uintmax_t file_bytes = 0;
  uintmax_t pixel_bytes = 0;
  for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
    for (int32_t icon_id : {2, 3, 4}) {
      const fs::path path = picture_path(folder_, side, icon_id);
      const GlyphImage drawing = tray_picture(icon_id, side);
      int width = 0, height = 0, channels = 0;
      stbi_uc* decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
      ASSERT_NE(decoded, nullptr) << path << ": " << stbi_failure_reason();
      EXPECT_EQ(channels, 4) << path;
      ASSERT_EQ(width, drawing.width) << path;
      ASSERT_EQ(height, drawing.height) << path;
      size_t differing = 0;
      for (size_t i = 0; i < drawing.pixels.size(); ++i) {
        const uint32_t p = drawing.pixels[i];
        const stbi_uc* q = decoded + 4 * i;
        const uint32_t read = static_cast<uint32_t>(q[3]) << 24 | q[0] << 16 | q[1] << 8 | q[2];
        differing += read != p;
      }
      EXPECT_EQ(differing, 0u) << path;
      stbi_image_free(decoded);
      file_bytes += fs::file_size(path);
      pixel_bytes += drawing.pixels.size() * 4;
    }
  }
  EXPECT_LT(file_bytes * 10, pixel_bytes);
}

// Nothing in the folder has to outlive a crash, so none of its files is
// synced; a stored document, written in the same process, still is.
TEST_F(TrayIconThemeTest, IsWrittenWithoutASync) {
  syncs_asked = 0;
  ASSERT_TRUE(sim::replace_private_file((fs::path(room_) / "document.json").string(), "{}"));
  EXPECT_EQ(syncs_asked.load(), 2);  // the file, then its folder

  syncs_asked = 0;
  TrayIconTheme theme;
  ASSERT_TRUE(theme.create(folder_.string()));
  EXPECT_EQ(syncs_asked.load(), 0);
}

// A link planted on the way, before the start or in a gap between the
// steps of making the folder, never leads a write elsewhere: a leftover
// link goes, anything planted later fails the theme, which then leaves
// nothing of its own.
TEST_F(TrayIconThemeTest, ALinkPlantedOnTheWayLeadsNowhere) {
  const fs::path elsewhere = fs::path(room_) / "elsewhere";
  auto plant_at = [&](const fs::path& at) {
    std::error_code ignored;
    fs::remove_all(at, ignored);
    fs::create_directory_symlink(elsewhere, at);
  };
  struct Case {
    const char* what;
    bool leftover;  // a link at the folder's name before the start
    ThemeGap gap;
    std::function<void()> plant;  // in the gap
    bool made;
  };
  const Case cases[] = {
      {"a leftover link at the folder", true, ThemeGap::LeftoversRemoved, [] {}, true},
      {"at the folder once the leftovers are gone", true, ThemeGap::LeftoversRemoved,
       [&] { plant_at(folder_); }, false},
      {"at the folder once it is made", false, ThemeGap::FolderMade,
       [&] { plant_at(folder_); }, false},
      {"at the theme's root once the folder is made", false, ThemeGap::FolderMade,
       [&] { plant_at(folder_ / "hicolor"); }, false},
  };
  for (const Case& c : cases) {
    fs::create_directory(elsewhere);
    if (c.leftover) plant_at(folder_);
    {
      TrayIconTheme theme;
      const bool made = theme.create(folder_.string(), [&](ThemeGap gap) {
        if (gap == c.gap) c.plant();
      });
      EXPECT_EQ(made, c.made) << c.what;
      if (made) {
        EXPECT_TRUE(fs::is_regular_file(picture_path(folder_, 16, 2))) << c.what;
      }
      EXPECT_EQ(made, fs::is_directory(fs::symlink_status(folder_))) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    fs::remove_all(elsewhere);
    fs::remove(folder_);
  }
}

TEST(TrayIconTheme, AFolderThatCannotBeMadeLeavesNoTheme) {
  TrayIconTheme theme;
  EXPECT_FALSE(theme.create("/proc/quillop-no-such/tray-icons"));
  EXPECT_TRUE(theme.folder().empty());
}

}  // namespace
}  // namespace tavik
