#pragma once

#include <string>

// The registered tile types with their sizes and option tables, as the
// settings page builds its layout forms from them.
namespace vormelind {

// A compact JSON array, one object per type in registration order.
std::string write_widget_catalogue();

}  // namespace vormelind
