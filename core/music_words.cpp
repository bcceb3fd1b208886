/*
 * Maps the music enumerations to their words by position, and command words back to commands. A
 * value added in the middle of an enumeration needs its word at the same place in the table, or
 * later values get the wrong word.
 */
#include "core/music_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kMusicStateWords[] = {"off", "idle", "paused", "playing"};
constexpr const char* kMusicProviderStateWords[] = {"off", "not_configured", "connecting", "ok",
                                                    "unauthorized", "unreachable", "disabled", "error"};
constexpr const char* kMusicCommandWords[] = {"play_pause", "play", "pause", "next", "previous",
                                              "volume_up", "volume_down", "volume_set"};
constexpr const char* kMusicResultWords[] = {"ok", "no_player", "not_allowed",
                                             "unsupported", "busy", "nothing"};
constexpr const char* kGenreWords[] = {"unknown", "metal", "rap", "rock"};
constexpr const char* kGenreSourceWords[] = {"", "source", "deezer"};

}  // namespace

const char* music_state_name(MusicState v) { return word_at(kMusicStateWords, idx(v), "off"); }
const char* music_provider_state_name(MusicProviderState v) {
  return word_at(kMusicProviderStateWords, idx(v), "off");
}
// Indexes the table with neither a bounds test nor a fallback, so a new command needs its word in
// the same change; VolumeSet, number 7, reads the last entry.
const char* music_command_name(MusicCommand v) { return kMusicCommandWords[idx(v)]; }
const char* music_result_name(MusicResult v) { return word_at(kMusicResultWords, idx(v), "ok"); }
const char* genre_name(Genre v) { return word_at(kGenreWords, idx(v), "unknown"); }
const char* genre_source_name(GenreSource v) { return word_at(kGenreSourceWords, idx(v), ""); }
// Searches the table music_command_name reads, so both directions share one spelling.
bool parse_music_command(const char* word, MusicCommand* out) {
  return parse_word(kMusicCommandWords, word, out);
}

}  // namespace vormelind
