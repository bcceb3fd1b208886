#pragma once

#include <string>

// A desktop notification, for what a user who started the program from a
// launcher must see although no window of it will ever show.
namespace tavik {

// Hands the notice to the session's notification service over D-Bus; false
// when there is none, or it did not answer in time. Needs a running
// QCoreApplication.
bool show_desktop_notice(const std::string& summary, const std::string& body);

}  // namespace tavik
