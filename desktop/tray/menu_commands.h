#pragma once

#include <cstdint>

// Every user command of the desktop program has a number; the context menu,
// a click on the tray icon, a second start and the test API all run them
// through run_menu_command.
namespace tavik {

class Tavik;

enum class MenuCommand : int32_t {
  start_pomodoro = 100,
  start_5_min = 101,
  start_15_min = 102,
  pause_resume = 103,
  timer_reset = 104,
  size_small = 200,
  size_medium = 201,
  size_large = 202,
  toggle_sound = 300,
  open_settings = 301,
  come_along = 302,
  wait_for_screen = 303,
  toggle_autostart = 304,
  hide_show = 305,
  show_about = 306,
  quit_program = 307,
  bring_back = 308,
};

constexpr int32_t command_id(MenuCommand command) { return static_cast<int32_t>(command); }

// The timer API's body for commands 100 to 102; null for every other id.
const char* timer_command_body(int32_t id);

// Runs one command on the shell; ids outside the table do nothing.
// click_time: the X server's time of the click that chose it in a menu the
// program drew; 0 for every other way.
void run_menu_command(Tavik& shell, int32_t id, uint32_t click_time = 0);

}  // namespace tavik
