#pragma once

#include <string>
#include <string_view>

namespace vormelind {

// The address and token a service is reached with, as the settings page's
// connection test and list jobs check them first: nullptr with the normalized
// address when both can be used, else the word that refuses them
// ("invalid_url" before "no_token").
const char* refuse_connection_target(std::string_view url, const std::string& token,
                                     std::string* normalized);

}  // namespace vormelind
