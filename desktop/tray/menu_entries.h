#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/tray/menu_glyphs.h"

// The one table of the tray menu: every menu the program shows (the one it
// draws and the one a panel asks for over D-Bus) is built from it, so both
// have the same entries, order and words.
namespace tavik {

// The state the menu shows.
struct MenuModel {
  bool german = true;  // false only for the language "en"
  std::string status;  // the header line, as the tooltip
  std::vector<uint32_t> face;  // 0xAARRGGBB, row by row; empty: no face
  int32_t face_width = 0;
  int32_t face_height = 0;
  bool paused = false;
  bool idle = true;
  int32_t size = 3;
  bool sound = true;
  bool wait_for_monitor = false;
  bool autostart = false;
  bool hidden = false;
};

struct MenuEntry {
  enum class Kind : uint8_t { command, separator, submenu };
  Kind kind = Kind::command;
  int32_t id = 0;  // the command's; 0 for separators and submenus
  std::string text;
  bool has_glyph = false;
  MenuGlyph glyph = MenuGlyph::Timer;
  bool enabled = true;
  bool radio = false;
  bool checked = false;
  bool header = false;  // the status line, drawn bold, with the face
  std::vector<MenuEntry> items;  // a submenu's

  bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> menu_entries(const MenuModel& model);

}  // namespace tavik
