#include "core/voice_config.h"

#include "core/text_helpers.h"

namespace vormelind {

bool normalize_voice_url(std::string_view text, std::string* result) {
  std::string url;
  if (!normalize_url(text, &url)) return false;
  // A "/v1" is only cut after the host, so a host named "v1" survives.
  const size_t host_start = url.find("://") + 3;
  while (url.size() > 2 && url.ends_with("/v1") && url.size() - 3 > host_start) {
    url.resize(url.size() - 3);
  }
  while (url.ends_with('/')) url.pop_back();
  if (result != nullptr) *result = std::move(url);
  return true;
}

bool is_voice_language(std::string_view text) {
  return text == "follow" || text == "auto" || text == "de" || text == "en";
}

}  // namespace vormelind
