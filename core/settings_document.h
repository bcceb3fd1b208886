#pragma once

#include <string>

#include "core/json_fwd.h"
#include "core/settings.h"

// The JSON form of the settings record. Without secrets the secret members
// give way to presence flags, and "wifi"."password" and "security" are left out.
namespace vormelind {

inline constexpr int kSettingsVersion = 3;

std::string write_settings(const Settings& settings, bool include_secrets);

void write_audio_section(const AudioSection& audio, Json& object);
void write_voice_section(const VoiceSection& voice, Json& object);
void write_calendar_section(const CalendarSection& calendar, Json& object, bool include_secrets);
void write_music_section(const MusicSection& music, Json& object, bool include_secrets);
void write_adult_section(const AdultSection& adult, Json& object, bool include_secrets);
void write_widget_slot(const WidgetSlot& slot, Json& object);

}  // namespace vormelind
