/*
 * Builds the tray menu as a tree of plain values from a MenuModel. menu_entries picks the words
 * for the model's language and puts the top level together from small helpers, with one function
 * for each submenu. Nothing is kept or run here: an entry carries just the command id that is
 * handed to run_menu_command when it is picked, so a changed state needs a new table.
 */
#include "desktop/tray/menu_entries.h"

#include "desktop/tray/menu_commands.h"

namespace tavik {

namespace {

using Kind = MenuEntry::Kind;

// Picks one of two wordings by the language flag taken at construction, so each text stands in the
// code with its translation beside it.
class MenuWords {
 public:
  explicit MenuWords(const MenuModel& model) : german_(model.german) {}
  std::string operator()(const char* german, const char* english) const {
    return german_ ? german : english;
  }

 private:
  bool german_;
};

MenuEntry command_entry(MenuCommand id, std::string text) {
  MenuEntry entry;
  entry.id = command_id(id);
  entry.text = std::move(text);
  return entry;
}

// Takes and returns the entry by value, so it can be wrapped around another helper's result.
MenuEntry with_glyph(MenuEntry entry, MenuGlyph glyph) {
  entry.has_glyph = true;
  entry.glyph = glyph;
  return entry;
}

MenuEntry radio_entry(MenuCommand id, std::string text, bool marked) {
  MenuEntry entry = command_entry(id, std::move(text));
  entry.radio = true;
  entry.checked = marked;
  return entry;
}

// The id stays 0 and the text empty; the kind alone tells a separator from a command.
MenuEntry separator_entry() {
  MenuEntry entry;
  entry.kind = Kind::separator;
  return entry;
}

MenuEntry submenu_entry(std::string text, MenuGlyph glyph, std::vector<MenuEntry> items) {
  // Starts from a blank entry rather than command_entry, so the id stays 0: a submenu opens but
  // runs nothing.
  MenuEntry entry = with_glyph(MenuEntry{}, glyph);
  entry.kind = Kind::submenu;
  entry.text = std::move(text);
  entry.items = std::move(items);
  return entry;
}

MenuEntry timer_menu(const MenuModel& model, const MenuWords& words) {
  MenuEntry pause = command_entry(MenuCommand::pause_resume, model.paused ? words("Weiter", "Continue")
                                                                    : words("Anhalten", "Pause"));
  // An idle timer has nothing to pause or reset, so both are greyed out, while the three ways to
  // start stay enabled.
  pause.enabled = !model.idle;
  MenuEntry reset = command_entry(MenuCommand::timer_reset, words("Zurücksetzen", "Reset"));
  reset.enabled = !model.idle;
  return submenu_entry("Timer", MenuGlyph::Timer,
                 {command_entry(MenuCommand::start_pomodoro, words("Pomodoro starten", "Start a Pomodoro")),
                  command_entry(MenuCommand::start_5_min, words("5 Minuten", "5 minutes")),
                  command_entry(MenuCommand::start_15_min, words("15 Minuten", "15 minutes")),
                  separator_entry(), pause, reset});
}

MenuEntry size_menu(const MenuModel& model, const MenuWords& words) {
  // The sizes 2, 3 and 4 have to match what run_menu_command derives from the ids. A model size
  // outside them leaves all three unmarked.
  return submenu_entry(words("Größe", "Size"), MenuGlyph::Size,
                 {radio_entry(MenuCommand::size_small, words("Klein", "Small"), model.size == 2),
                  radio_entry(MenuCommand::size_medium, words("Mittel", "Medium"), model.size == 3),
                  radio_entry(MenuCommand::size_large, words("Groß", "Large"), model.size == 4)});
}

MenuEntry screen_menu(const MenuModel& model, const MenuWords& words) {
  // The two marks are opposites of one flag, so exactly one of them is set.
  return submenu_entry(words("Wenn mein Bildschirm fehlt", "When my screen is gone"), MenuGlyph::Screen,
                 {radio_entry(MenuCommand::come_along, words("Mitkommen", "Come along"),
                        !model.wait_for_monitor),
                  radio_entry(MenuCommand::wait_for_screen,
                        words("Warten, bis er wieder da ist", "Wait until it is back"),
                        model.wait_for_monitor)});
}

}  // namespace

std::vector<MenuEntry> menu_entries(const MenuModel& model) {
  MenuWords words(model);
  // The status line is a command too: picking it runs bring_back. Its text comes ready-made from
  // the model, not from words.
  MenuEntry header = command_entry(MenuCommand::bring_back, model.status);
  header.header = true;
  // Both forms carry the same command, which flips the state; only the wording and the glyph
  // follow model.hidden.
  MenuEntry hide_show =
      model.hidden ? with_glyph(command_entry(MenuCommand::hide_show, words("Zurückholen", "Bring back")),
                                MenuGlyph::BringBack)
                   : with_glyph(command_entry(MenuCommand::hide_show, words("Verstecken", "Hide")),
                                MenuGlyph::Hide);
  // Position matters, because bus_menu_nodes numbers entries as they stand: the header is 1, the
  // first separator 2, the timer menu 3 with its items 4 to 9, and the size menu 10. The labels
  // for sound and autostart name what a click will do, so with the sound on the entry reads "Sound
  // off".
  return {
      header,
      separator_entry(),
      timer_menu(model, words),
      size_menu(model, words),
      screen_menu(model, words),
      separator_entry(),
      with_glyph(command_entry(MenuCommand::open_settings, words("Einstellungen öffnen", "Open settings")),
                 MenuGlyph::Settings),
      with_glyph(command_entry(MenuCommand::toggle_sound,
                         model.sound ? words("Ton aus", "Sound off") : words("Ton an", "Sound on")),
                 MenuGlyph::Sound),
      with_glyph(command_entry(MenuCommand::toggle_autostart,
                         model.autostart
                             ? words("Nicht mehr beim Anmelden starten", "Do not start at login")
                             : words("Beim Anmelden starten", "Start at login")),
                 MenuGlyph::Autostart),
      separator_entry(),
      with_glyph(command_entry(MenuCommand::show_about, words("Über Quillop", "About Quillop")),
                 MenuGlyph::About),
      hide_show,
      with_glyph(command_entry(MenuCommand::quit_program, words("Beenden", "Quit")), MenuGlyph::Quit),
  };
}

}  // namespace tavik
