/*
 * Carries out the numbered commands of the desktop program on a Tavik shell. run_menu_command
 * first tries the id as a timer start, which goes to the timer as a JSON request, and otherwise
 * switches to the timer, the settings, the window flags or the about box. Changes to settings are
 * made on a copy that has to be stored before it counts, and a failed save shows a hint.
 */
#include "desktop/tray/menu_commands.h"

#include "assistant/timer_documents.h"
#include "core/platform_services.h"
#include "core/build_id.h"
#include "desktop/tray/about_box.h"
#include "desktop/process/autostart.h"
#include "desktop/presence/hints.h"
#include "desktop/tavik.h"

namespace tavik {

namespace {

void say_not_saved(Tavik& shell) { shell.show_hint(kSaveFailedHint, kSaveFailedMs); }

// Stored first; a change that cannot be stored is not made.
void change_desktop(Tavik& shell, const DesktopSettings& next) {
  if (!save_desktop_settings(next)) {
    say_not_saved(shell);
    return;
  }
  shell.desktop = next;
  shell.reposition(true);
}

void set_size(Tavik& shell, int32_t size) {
  // Edited as a copy, so a failed save leaves the running settings, including the place,
  // untouched.
  DesktopSettings next = shell.desktop;
  next.size = size;
  // The place is taken anew, so the new size stands where the old one stood.
  std::vector<MonitorInfo> monitors = list_monitors();
  next.place = capture_placement(shell.window.anchor_x(), shell.window.anchor_y(), monitors);
  change_desktop(shell, next);
}

void toggle_sound(Tavik& shell) {
  vormelind::Settings next = shell.app.settings();
  next.sound = !next.sound;
  if (!shell.app.apply_settings(next, false)) say_not_saved(shell);
}

void bring_back(Tavik& shell, uint32_t now_ms) {
  // When the user had hidden the character, clearing that one flag is the whole job and no
  // greeting follows. If it is not shown for another reason, nothing happens; otherwise it hops
  // and greets.
  if ((shell.away_flags & kAwayUser) != 0) {
    shell.away_flags &= ~kAwayUser;
    return;
  }
  if (!shell.shown) return;
  shell.app.view().animator().hop(now_ms);
  shell.show_hint(kGreetingHint, kGreetingMs);
}

}  // namespace

const char* timer_command_body(int32_t id) {
  switch (static_cast<MenuCommand>(id)) {
    case MenuCommand::start_pomodoro:
      return R"({"action":"start","mode":"pomodoro"})";
    case MenuCommand::start_5_min:
      return R"({"action":"start","minutes":5})";
    case MenuCommand::start_15_min:
      return R"({"action":"start","minutes":15})";
    default:
      // Null doubles as the test in run_menu_command for whether an id is a timer start.
      return nullptr;
  }
}

void run_menu_command(Tavik& shell, int32_t id, uint32_t click_time) {
  uint32_t now = sim::millis();
  vormelind::App& app = shell.app;
  if (const char* body = timer_command_body(id)) {
    // A refusal leaves the timer as it was; the menu says nothing about it.
    vormelind::parse_timer_request(app.timer(), body, now, nullptr, nullptr);
    return;
  }
  switch (static_cast<MenuCommand>(id)) {
    case MenuCommand::pause_resume:
      app.timer().toggle(now);
      return;
    case MenuCommand::timer_reset:
      app.timer().reset(now);
      return;
    case MenuCommand::size_small:
    case MenuCommand::size_medium:
    case MenuCommand::size_large:
      // Turns the ids 200, 201 and 202 into the sizes 2, 3 and 4, the values size_menu compares
      // with. Renumbering the size commands breaks this.
      set_size(shell, id - 198);
      return;
    case MenuCommand::come_along:
    case MenuCommand::wait_for_screen: {
      DesktopSettings next = shell.desktop;
      // One case serves both choices: true for wait_for_screen, false for come_along.
      next.wait_for_monitor = id == command_id(MenuCommand::wait_for_screen);
      change_desktop(shell, next);
      return;
    }
    case MenuCommand::toggle_sound:
      toggle_sound(shell);
      return;
    case MenuCommand::open_settings:
      shell.open_settings_page();
      return;
    case MenuCommand::toggle_autostart:
      // Asks for the state at the moment of the click, so a menu built earlier cannot make it go
      // the wrong way.
      set_autostart(!autostart_enabled());
      return;
    case MenuCommand::hide_show:
      // Flips the user's flag alone and keeps the others, whereas bring_back can only clear it.
      shell.away_flags ^= kAwayUser;
      return;
    case MenuCommand::show_about:
      // Any language but "en" asks for the German texts.
      show_about_box(about_texts(app.display_name(), vormelind::kBuildId,
                                 app.settings().language != "en", licence_file_path()),
                     click_time);
      return;
    case MenuCommand::quit_program:
      shell.quit(false);
      return;
    case MenuCommand::bring_back:
      bring_back(shell, now);
      return;
    default:
      return;
  }
}

}  // namespace tavik
