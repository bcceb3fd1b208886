#pragma once

#include <string>

// Where the program keeps its documents, log and curl work files.
namespace sim {

// "$XDG_DATA_HOME/Quillop", else "~/.local/share/Quillop"; always an
// absolute path, or empty when no home folder can be found.
std::string default_data_dir();

// Creates the folder with its missing parents (0700). A folder of the
// program's own choosing is tightened to 0700; one the user named is left
// as it is (warn_if_shared says so once the log is open).
bool prepare_data_folder(const std::string& path, bool named_by_user);
// A line in the log, and on terminal_fd unless it is -1, when other users
// can read the folder. Said only once the log is open, so that a folder the
// program cannot write ends the start without a word.
void warn_if_shared(const std::string& path, int terminal_fd);

// What storage and the curl work files do before they write: the default
// folder is prepared in full, any other folder gets one level at most.
bool ensure_data_folder(const std::string& path);

}  // namespace sim
