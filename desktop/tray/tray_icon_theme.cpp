#include "desktop/tray/tray_icon_theme.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "desktop/tray/tray_pictures.h"
#include "platform/png_writer.h"
#include "platform/private_file.h"

namespace tavik {

namespace {

constexpr int32_t kThemeStates[] = {2, 3, 4};

// Panels find a theme by this name in the folders they search; it is the
// one every icon lookup falls back to.
constexpr const char* kThemeName = "hicolor";

std::string size_folder(int32_t side) {
  return std::to_string(side) + "x" + std::to_string(side) + "/apps";
}

// Fixed sizes: a panel takes the picture of its slot's size as it is,
// never one scaled from another size.
std::string index_theme() {
  std::string directories;
  std::string sections;
  for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
    std::string folder = size_folder(side);
    directories += (directories.empty() ? "" : ",") + folder;
    sections += "\n[" + folder + "]\nSize=" + std::to_string(side) +
                "\nContext=Applications\nType=Fixed\n";
  }
  return "[Icon Theme]\nName=Quillop\nComment=The tray icon of Quillop\nDirectories=" +
         directories + "\n" + sections;
}

// Written without a sync: nothing here has to outlive a crash, as every
// start writes the folder anew.
bool write_picture(const std::filesystem::path& file, const GlyphImage& picture,
                   const sim::PngPacker& pack) {
  std::vector<uint8_t> png;
  return sim::encode_png_argb8888(picture.pixels, picture.width, picture.height, png, pack) &&
         sim::write_private_file(file.string(),
                                 std::string_view(reinterpret_cast<const char*>(png.data()),
                                                  png.size()));
}

bool write_theme(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directory(root, error);
  if (error) return false;
  if (!sim::write_private_file((root / "index.theme").string(), index_theme())) return false;
  sim::PngDeflater deflater;
  const sim::PngPacker pack = deflater.packer();
  for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
    std::filesystem::path folder = root / size_folder(side);
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    for (int32_t icon_id : kThemeStates) {
      std::filesystem::path file = folder / (tray_icon_name(icon_id) + ".png");
      if (!write_picture(file, tray_picture(icon_id, side), pack)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::string tray_icon_name(int32_t icon_id) {
  switch (icon_id) {
    case 2: return "quillop-tray";
    case 3: return "quillop-tray-waiting";
    case 4: return "quillop-tray-hidden";
    default: return {};
  }
}

TrayIconTheme::~TrayIconTheme() { remove(); }

bool TrayIconTheme::create(const std::string& folder) {
  remove();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  folder_ = folder;
  if (!write_theme(std::filesystem::path(folder) / kThemeName)) {
    remove();
    return false;
  }
  return true;
}

void TrayIconTheme::remove() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}

}  // namespace tavik
