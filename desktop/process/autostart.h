#pragma once

#include <string>

// Starting with the desktop session: the entry "quillop.desktop" in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) runs the program
// with "--autostart".
namespace tavik {

std::string autostart_entry_path();

// The entry exists and can be read, whatever it holds; `command` receives
// its Exec value as written (empty when there is none).
bool autostart_enabled(std::string* command = nullptr);

// Writes the entry for the running program, replacing it atomically, or
// removes it. Removing a missing entry succeeds.
bool set_autostart(bool on);

// The Exec value for a program path: the path quoted and escaped as the
// Desktop Entry rules ask, then " --autostart". Empty for a path with a
// control byte, which no quoting can carry.
std::string autostart_command(const std::string& program);

}  // namespace tavik
