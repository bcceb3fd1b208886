#include "desktop/tray/tray_icon_theme.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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

std::string size_name(int32_t side) { return std::to_string(side) + "x" + std::to_string(side); }

std::string size_folder(int32_t side) { return size_name(side) + "/apps"; }

// Opened without following a link, so that a link swapped in for the folder
// just made fails here.
sim::FileDescriptor open_folder_at(int parent_fd, const std::string& name) {
  return sim::FileDescriptor(
      ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Fails when anything, a link too, stands at the name.
sim::FileDescriptor make_folder_at(int parent_fd, const std::string& name) {
  if (::mkdirat(parent_fd, name.c_str(), sim::kPrivateFolderMode) != 0) return {};
  return open_folder_at(parent_fd, name);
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
bool write_picture(int folder_fd, const std::string& name, const GlyphImage& picture,
                   const sim::PngPacker& pack) {
  std::vector<uint8_t> png;
  return sim::encode_png_argb8888(picture.pixels, picture.width, picture.height, png, pack) &&
         sim::write_new_file_at(
             folder_fd, name,
             std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Into the folder just made, so all of it is made fresh.
bool write_theme(int folder_fd) {
  const sim::FileDescriptor root = make_folder_at(folder_fd, kThemeName);
  if (!root.valid() || !sim::write_new_file_at(root.get(), "index.theme", index_theme())) {
    return false;
  }
  sim::PngDeflater deflater;
  const sim::PngPacker pack = deflater.packer();
  for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
    const sim::FileDescriptor size = make_folder_at(root.get(), size_name(side));
    if (!size.valid()) return false;
    const sim::FileDescriptor apps = make_folder_at(size.get(), "apps");
    if (!apps.valid()) return false;
    for (int32_t icon_id : kThemeStates) {
      if (!write_picture(apps.get(), tray_icon_name(icon_id) + ".png",
                         tray_picture(icon_id, side), pack)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::string tray_icon_folder(const std::string& runtime_folder) {
  return runtime_folder + "/tray-icons";
}

std::string tray_icon_name(int32_t icon_id) {
  switch (icon_id) {
    case 2: return "quillop-tray";
    case 3: return "quillop-tray-waiting";
    case 4: return "quillop-tray-hidden";
    default: return {};
  }
}

TrayIconTheme::~TrayIconTheme() { remove(); }

bool TrayIconTheme::create(const std::string& folder,
                           const std::function<void(ThemeGap)>& in_gap) {
  remove();
  const std::filesystem::path path(folder);
  const std::string name = path.filename().string();
  const sim::FileDescriptor parent(::open(path.parent_path().c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!parent.valid() || name.empty()) return false;
  // What a program that ended early left goes, once; what stands there
  // again when the folder is made the second time is no leftover.
  if (::mkdirat(parent.get(), name.c_str(), sim::kPrivateFolderMode) != 0) {
    if (errno != EEXIST) return false;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    if (in_gap) in_gap(ThemeGap::LeftoversRemoved);
    if (::mkdirat(parent.get(), name.c_str(), sim::kPrivateFolderMode) != 0) return false;
  }
  folder_ = folder;
  if (in_gap) in_gap(ThemeGap::FolderMade);
  const sim::FileDescriptor made = open_folder_at(parent.get(), name);
  if (!made.valid() || !write_theme(made.get())) {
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
