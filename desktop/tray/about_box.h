#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QMessageBox;

// The About box: name, version and build, what the program sends to the
// internet, the character's name, the licence line and, behind a button,
// the licences of what the program is built from.
namespace tavik {

struct AboutTexts {
  std::string title;
  std::string heading;
  std::string content;
  std::string licences;
  std::string licences_button;
  std::string close_button;  // the system's word on Windows; Qt's is English only
};

// The licence file names where the full texts are (empty: "LIZENZEN.txt
// in the program folder").
AboutTexts about_texts(const std::string& name, const std::string& build, bool german,
                       const std::string& licence_file);

// LIZENZEN.txt beside the program, else where `cmake --install` puts it;
// empty when neither exists.
std::string licence_file_path();

// The box, not yet shown. Its licence button keeps the given words in both
// states.
std::unique_ptr<QMessageBox> make_about_box(const AboutTexts& texts);

// Modal; returns when the user closes it. The shell keeps ticking meanwhile.
// While one box is open, another call raises it and returns at once.
// user_time: the X server's time of the click that asked for the box; 0
// when it came without one, and the server's time now stands for it.
void show_about_box(const AboutTexts& texts, uint32_t user_time = 0);

}  // namespace tavik
