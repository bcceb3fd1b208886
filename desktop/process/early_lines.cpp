/*
 * Holds the start-up messages as two constant tables, one per language, and builds the text for a
 * lock failure from them. early_lines picks a table, and lock_problem_text puts the path between
 * that table's words for the cause.
 */
#include "desktop/process/early_lines.h"

#include <cstring>

namespace tavik {

namespace {

// Values are matched to the fields of EarlyLines by position, so a new line goes to the same place
// here, in kGerman and in the struct. A lock_causes list that is too short still compiles, but
// leaves null pointers that lock_problem_text would then add to a string.
constexpr EarlyLines kEnglish = {
    "this session offers only Wayland; Quillop needs X11, so start it where XWayland runs "
    "(DISPLAY set)",
    "Quillop did not start",
    "no display found; start it with QT_QPA_PLATFORM=offscreen to run without one",
    {"the display ",
     " refused the connection; set XAUTHORITY to its cookie file (sudo and ssh often leave it "
     "unset)"},
    "Quillop: already running.",
    "Quillop: already running; its character comes back.",
    "cannot make the single-instance lock",
    {
        {"no runtime folder", ""},
        {"cannot make the folder ", ""},
        {"cannot look at ", ""},
        {"", " is a link, not a folder"},
        {"", " is not a folder"},
        {"", " belongs to another user"},
        {"cannot make ", " private"},
        {"", " is a link, not a file"},
        {"", " is a folder, not a file"},
        {"cannot make ", ""},
        {"cannot replace ", ""},
        {"cannot lock ", ""},
        {"", " keeps being replaced"},
        {"", " is too long a name for a socket"},
    },
    "Quillop holds its lock but takes no messages; it did not end within 5 s",
    "Quillop was asked to quit and did not end within 5 s",
};

// German often needs words after the path where English has none, which is why each cause is a
// pair: "kann ", the path, " nicht sperren".
constexpr EarlyLines kGerman = {
    "diese Sitzung bietet nur Wayland; Quillop braucht X11, also starte es dort, wo XWayland "
    "läuft (DISPLAY gesetzt)",
    "Quillop ist nicht gestartet",
    "kein Bildschirm gefunden; mit QT_QPA_PLATFORM=offscreen läuft es ohne einen",
    {"der Bildschirm ",
     " hat die Verbindung abgelehnt; setze XAUTHORITY auf seine Cookie-Datei (sudo und ssh "
     "lassen es oft leer)"},
    "Quillop: läuft schon.",
    "Quillop: läuft schon; sein Geist kommt zurück.",
    "kann die Sperre gegen einen zweiten Start nicht anlegen",
    {
        {"kein Laufzeitordner", ""},
        {"kann den Ordner ", " nicht anlegen"},
        {"kann ", " nicht ansehen"},
        {"", " ist eine Verknüpfung, kein Ordner"},
        {"", " ist kein Ordner"},
        {"", " gehört einem anderen Benutzer"},
        {"kann ", " nicht privat machen"},
        {"", " ist eine Verknüpfung, keine Datei"},
        {"", " ist ein Ordner, keine Datei"},
        {"kann ", " nicht anlegen"},
        {"kann ", " nicht ersetzen"},
        {"kann ", " nicht sperren"},
        {"", " wird immer wieder ersetzt"},
        {"", " ist ein zu langer Name für einen Socket"},
    },
    "Quillop hält seine Sperre, nimmt aber keine Nachrichten an; es hat sich nicht binnen 5 s "
    "beendet",
    "Quillop wurde gebeten, sich zu beenden, und hat es nicht binnen 5 s getan",
};

}  // namespace

// As the settings read a language: "en" is English, any other German.
const EarlyLines& early_lines(const std::string& lang) {
  // The match is exact, so "de" and also "en_US" give German. The reference stays valid for the
  // whole run, as both tables are static.
  return lang.empty() || lang == "en" ? kEnglish : kGerman;
}

std::string lock_problem_text(const LockProblem& problem, const EarlyLines& lines) {
  // None and Count have no words; None would also give index -1 below.
  if (problem.cause == LockCause::None || problem.cause == LockCause::Count) return {};
  // The table starts at the first real cause, hence the 1 taken off: cause 2 reads entry 1,
  // "cannot make the folder ".
  const PathWords& words = lines.lock_causes[static_cast<size_t>(problem.cause) - 1];
  std::string text = words.before + problem.path + words.after;
  // An error of 0 means there is no system reason to add; otherwise EACCES, for example, appends
  // ": Permission denied".
  if (problem.error != 0) text += std::string(": ") + std::strerror(problem.error);
  return text;
}

}  // namespace tavik
