#pragma once

#include <string>

#include "desktop/process/single_instance.h"

// The words the program says before it has read its settings: on the
// terminal, in the log and as a notification. They follow "--lang" where
// the command line names a language (as the settings will: "en" English,
// any other German), else they are English.
namespace tavik {

// Words around a path: before it, then after it.
struct PathWords {
  const char* before;
  const char* after;
};

struct EarlyLines {
  // Why a session with only Wayland cannot run the program; starts lower
  // case, without a full stop, to follow "quillop: " and "shell: ".
  const char* wayland_only;
  const char* not_started;  // the notification's summary
  const char* no_display;   // follows "quillop: "
  PathWords display_refused;  // around the display's name; follows "quillop: "
  const char* already_running;
  const char* already_running_back;  // the running one took the message to come back
  const char* no_lock;  // follows "quillop: ", followed by ": " and the cause
  // Each cause, in the order of LockCause from NoRuntimeFolder on.
  PathWords lock_causes[static_cast<size_t>(LockCause::Count) - 1];
  // Why "--quit" ends with 1; they follow "quillop: ".
  const char* quit_no_answer;  // the instance never took the message
  const char* quit_not_ended;  // it took it and did not end
};

const EarlyLines& early_lines(const std::string& lang);

// The cause in these words, with the system's own words for its error.
std::string lock_problem_text(const LockProblem& problem, const EarlyLines& lines);

}  // namespace tavik
