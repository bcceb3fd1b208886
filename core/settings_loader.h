#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"

// Loading the stored settings document, with the upgrade of old versions.
namespace vormelind {

inline constexpr int kLastLegacySettingsVersion = 2;

// True when the record now holds the document's settings; on false the
// record is exactly as before and `error` (when given) says why.
bool parse_settings(std::string_view text, Settings& settings, std::string* error);

// What documents of version 2 and below meant when they left a key out.
void apply_legacy_defaults(Settings& settings);

}  // namespace vormelind
