#pragma once

#include <string>

// The words the program says before it has read its settings: on the
// terminal, in the log and as a notification. They follow "--lang" where
// the command line names a language (as the settings will: "en" English,
// any other German), else they are English.
namespace tavik {

struct EarlyLines {
  // Why a session with only Wayland cannot run the program; starts lower
  // case, without a full stop, to follow "quillop: " and "shell: ".
  const char* wayland_only;
  const char* not_started;  // the notification's summary
  const char* no_display;   // follows "quillop: "
  const char* already_running;
  const char* already_running_back;  // the running one took the message to come back
  const char* no_lock;  // follows "quillop: ", followed by ": " and the cause
};

const EarlyLines& early_lines(const std::string& lang);

}  // namespace tavik
