#pragma once

#include <string_view>

#include "core/field_error.h"
#include "core/journal.h"
#include "core/json_fwd.h"
#include "core/settings_checks.h"

// Strict validation of the blocks of a submitted settings document. Each
// validator visits the block's members in document order and reports the
// first problem; none of them changes anything.
namespace vormelind {

inline constexpr size_t kMaxSubmittedRules = 8;
inline constexpr size_t kMaxSubmittedPages = 8;

bool validate_home_assistant(const Json* value, FieldError& error);
bool validate_audio(const Json* value, FieldError& error);
bool validate_music(const Json* value, FieldError& error);
bool validate_voice(const Json* value, FieldError& error);
bool validate_memory(const Json* value, FieldError& error);
bool validate_claude(const Json* value, FieldError& error);
bool validate_calendar(const Json* value, FieldError& error);
// Without a journal every worn accessory counts as locked.
bool validate_accessories(const Json* value, const Journal* journal, FieldError& error);

// "home": one small slot, which may be empty.
bool validate_home(const Json* value, FieldError& error);
// "pages": at most eight full-size slots, none empty.
bool validate_pages(const Json* value, FieldError& error);

enum class BlockCheck : uint8_t { NotABlock, Passed, Failed };

// Runs the validator of a root member that names one of the blocks above;
// NotABlock for the other root keys, which the caller examines itself.
BlockCheck validate_settings_block(std::string_view key, const Json& value,
                                   const Journal* journal, FieldError& error);

}  // namespace vormelind
