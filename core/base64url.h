#pragma once

#include <string>
#include <string_view>

namespace vormelind {

// Base64url (RFC 4648, section 5) without padding.
std::string base64url_encode(std::string_view bytes);

}  // namespace vormelind
