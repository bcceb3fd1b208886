#pragma once

#include "assistant/name_list.h"
#include "core/settings.h"

// The names a voice turn may resolve: the Home Assistant entities the voice
// may switch, and the built-in characters.
namespace vormelind {

class HaService;

// While the Home Assistant module is on: the controllable entities of the
// service's entity list, then those of the voice settings, each id once,
// with the friendly name or else the object id with blanks for "_".
NameList collect_voice_entities(const Settings& settings, const HaService& home_assistant);

// Every built-in character with its name in the answer language.
NameList voice_characters(bool german);

}  // namespace vormelind
