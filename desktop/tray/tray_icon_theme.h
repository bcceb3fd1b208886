#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The tray icon's pictures as a small icon theme in a folder of the user's
// own, for panels that look an icon up by name at the size of their slot
// (a StatusNotifier item's IconName in its IconThemePath): those draw the
// picture made for that size, where a panel given only pictures scales the
// largest one into a blur. Each state at every size such a panel may ask
// for; the folder lives as long as the program shows the icon.
namespace tavik {

inline constexpr int32_t kThemeSmallestSide = 8;
inline constexpr int32_t kThemeLargestSide = 64;

// The moments between the steps of making the folder where another process
// of this user could plant something at a name the next step uses.
enum class ThemeGap : uint8_t {
  LeftoversRemoved,  // before the folder is made again
  FolderMade,        // before anything is made inside it
};

// The theme's folder in the program's runtime folder.
std::string tray_icon_folder(const std::string& runtime_folder);

// The name of a tray state's picture in the theme (2 normal, 3 waiting,
// 4 hidden); empty for any other.
std::string tray_icon_name(int32_t icon_id);

class TrayIconTheme {
 public:
  TrayIconTheme() = default;
  ~TrayIconTheme();
  TrayIconTheme(const TrayIconTheme&) = delete;
  TrayIconTheme& operator=(const TrayIconTheme&) = delete;

  // Writes the theme into `folder`, made 0700 after whatever a program that
  // ended early left there is gone. False, and nothing left, when it cannot.
  // Nothing is written through a link: everything below the folder is made
  // fresh inside it, and whatever stands in the way fails the theme.
  // `in_gap` runs at each gap (for tests that plant things there).
  bool create(const std::string& folder, const std::function<void(ThemeGap)>& in_gap = {});
  // Removes the folder with all it holds.
  void remove();
  // The folder a panel searches; empty without a theme.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace tavik
