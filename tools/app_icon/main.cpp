// app_icon: draws the program's icon in every size of the hicolor theme, as
// OUT_DIR/<N>x<N>/apps/quillop.png; with --preview, a sheet of the small
// sizes on a light and a dark panel, to look at.
//
//   app_icon OUT_DIR
//   app_icon --preview FILE.png

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/tray/app_icon_art.h"
#include "platform/png_writer.h"
#include "tools/app_icon/panel_preview.h"

namespace {

constexpr int32_t kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool write(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width,
           int32_t height) {
  if (sim::write_png_argb8888_file(path, pixels, width, height)) return true;
  std::fprintf(stderr, "app_icon: could not write %s\n", path.c_str());
  return false;
}

bool write_icons(const tavik::ArgbPicture& art, const std::filesystem::path& out_dir) {
  for (int32_t size : kIconSizes) {
    std::filesystem::path folder =
        out_dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!write((folder / "quillop.png").string(), tavik::icon_pixels(art, size), size, size)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool preview = argc == 3 && std::string_view(argv[1]) == "--preview";
  if (argc != 2 && !preview) {
    std::fprintf(stderr, "usage: app_icon OUT_DIR | app_icon --preview FILE.png\n");
    return 2;
  }
  tavik::ArgbPicture art;
  if (!tavik::resting_frame(art)) {
    std::fprintf(stderr, "app_icon: the character's resting frame is empty\n");
    return 1;
  }
  if (preview) {
    tavik::ArgbPicture sheet = app_icon::panel_preview(art);
    return write(argv[2], sheet.pixels, sheet.width, sheet.height) ? 0 : 1;
  }
  return write_icons(art, argv[1]) ? 0 : 1;
}
