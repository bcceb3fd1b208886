/*
 * Refuses a target by its address first and its token second, answering with string literals that
 * nobody frees.
 */
#include "core/connection_target.h"

#include "core/text_helpers.h"

namespace vormelind {

const char* refuse_connection_target(std::string_view url, const std::string& token,
                                     std::string* normalized) {
  if (!normalize_url(url, normalized)) return "invalid_url";
  if (token.empty()) return "no_token";
  return nullptr;
}

}  // namespace vormelind
