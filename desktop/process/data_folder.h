#pragma once

#include <string>

namespace tavik {

// The default data folder: "Quillop" in $XDG_DATA_HOME (else ~/.local/share),
// or the older build's "Tavik" beside it when only that one exists. Empty
// when there is no home folder. `legacy` tells whether the older one won.
std::string data_folder(bool* legacy = nullptr);

// Makes the folder absolute against the current directory, creates it with
// its missing parents (new levels 0700; the program's own folder is kept
// 0700 as a whole) and enters it. Gives the absolute path, or empty when
// any step failed.
std::string enter_data_folder(const std::string& folder, bool named_by_user);

}  // namespace tavik
