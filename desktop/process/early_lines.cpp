#include "desktop/process/early_lines.h"

namespace tavik {

namespace {

constexpr EarlyLines kEnglish = {
    "this session offers only Wayland; Quillop needs X11, so start it where XWayland runs "
    "(DISPLAY set)",
    "Quillop did not start",
    "no display found; start it with QT_QPA_PLATFORM=offscreen to run without one",
    "Quillop: already running.",
    "Quillop: already running; its character comes back.",
    "cannot make the single-instance lock",
};

constexpr EarlyLines kGerman = {
    "diese Sitzung bietet nur Wayland; Quillop braucht X11, also starte es dort, wo XWayland "
    "läuft (DISPLAY gesetzt)",
    "Quillop ist nicht gestartet",
    "kein Bildschirm gefunden; mit QT_QPA_PLATFORM=offscreen läuft es ohne einen",
    "Quillop: läuft schon.",
    "Quillop: läuft schon; sein Geist kommt zurück.",
    "kann die Sperre gegen einen zweiten Start nicht anlegen",
};

}  // namespace

// As the settings read a language: "en" is English, any other German.
const EarlyLines& early_lines(const std::string& lang) {
  return lang.empty() || lang == "en" ? kEnglish : kGerman;
}

}  // namespace tavik
