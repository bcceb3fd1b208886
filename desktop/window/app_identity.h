#pragma once

#include <QIcon>

// Every window of the program carries the program's name and icon as its
// launcher has them: the X window class "Quillop" (instance and class; the
// launcher's StartupWMClass) and the application icon, drawn as the install
// step draws the launcher's, so task lists and a top bar show both.
namespace tavik {

inline constexpr const char* kWindowClass = "Quillop";

// The toolkit's command line with the class's instance name added (the X
// toolkit's own "-name"); before the application object is made, which is
// given the new count and list.
char** with_window_class(int& argc, char** argv);

// The application icon at the launcher's sizes.
QIcon application_icon();

// Once the application object is made, before its first window: the
// class's name (the application's name) and the icon of every window.
void name_windows();

}  // namespace tavik
