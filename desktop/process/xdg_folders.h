#pragma once

#include <string>

namespace tavik {

// The folder an XDG variable names, else `below_home` in the user's home
// folder ("~/.local/share" for XDG_DATA_HOME). A relative value is invalid
// and ignored, as the XDG rules say. Empty when there is no home folder.
std::string xdg_folder(const char* variable, const char* below_home);

// The folder the user's session names for this user's runtime files: the
// XDG_RUNTIME_DIR the program was started with (not one it set for itself).
// Empty when that is unset or relative.
std::string session_runtime_folder();

}  // namespace tavik
