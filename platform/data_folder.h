#pragma once

#include <string>

// Where the program keeps its documents, log and curl work files.
namespace sim {

// "$XDG_DATA_HOME/Quillop", else "~/.local/share/Quillop"; always an
// absolute path, or empty when no home folder can be found.
std::string default_data_dir();

// Creates the folder with its missing parents (0700). A folder of the
// program's own choosing is tightened to 0700; one the user named is left
// as it is, with a log line when other users can read it.
bool prepare_data_folder(const std::string& path, bool named_by_user);
// That log line, when other users can read the folder. Said again once the
// log file is open: the first one reached only the terminal.
void warn_if_shared(const std::string& path);

// What storage and the curl work files do before they write: the default
// folder is prepared in full, any other folder gets one level at most.
bool ensure_data_folder(const std::string& path);

}  // namespace sim
