#pragma once

#include <cstdint>

// Music: the player's state, the provider link, commands and their results, genres.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class MusicState : uint8_t { Off, Idle, Paused, Playing };
enum class MusicProviderState : uint8_t {
  Off, NotConfigured, Connecting, Ok, Unauthorized, Unreachable, Disabled, Error
};
enum class MusicCommand : uint8_t {
  PlayPause, Play, Pause, Next, Previous, VolumeUp, VolumeDown, VolumeSet
};
enum class MusicResult : uint8_t { Ok, NoPlayer, NotAllowed, Unsupported, Busy, Nothing };
enum class Genre : uint8_t { Unknown, Metal, Rap, Rock };
enum class GenreSource : uint8_t { None, Source, Deezer };

// Never null; a value outside the enumeration gives its fallback word.
const char* music_state_name(MusicState v);
const char* music_provider_state_name(MusicProviderState v);
// Defined for the eight commands only; callers pass no other value.
const char* music_command_name(MusicCommand v);
const char* music_result_name(MusicResult v);
const char* genre_name(Genre v);
const char* genre_source_name(GenreSource v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_music_command(const char* word, MusicCommand* out);

}  // namespace vormelind
