/*
 * Turns stored settings text into a record. Documents of an old version first get the defaults
 * they relied on, then the keys they contain are read over them, all on a copy.
 */
#include "core/settings_loader.h"

#include "core/json.h"
#include "core/settings_reader.h"

namespace vormelind {

void apply_legacy_defaults(Settings& settings) {
  settings.language = "de";
  settings.modules.claude = true;
  settings.network_name = "vormelind";
}

bool parse_settings(std::string_view text, Settings& settings, std::string* error) {
  Json root;
  if (!parse_settings_root(text, root, error)) return false;
  int32_t version = 0;
  // A missing or non-integer version counts as 0, and so as legacy.
  if (!json_get_integer(json_member(root, "version"), version)) version = 0;

  Settings copy = settings;
  const bool legacy = version <= kLastLegacySettingsVersion;
  if (legacy) apply_legacy_defaults(copy);
  read_settings_document(root, copy);
  // Runs after reading, so a name from the document wins.
  if (legacy && copy.name.empty()) copy.name = "Tavik";
  settings = std::move(copy);
  return true;
}

}  // namespace vormelind
