// libFuzzer entry: the answers the music module reads from peers. The first
// byte picks the reader, the rest is the answer. Whatever is accepted must
// hold what the readers promise; a refused answer must change nothing. A
// cover whose JPEG segments are refused is never decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "music/cover_image.h"
#include "music/discord_music_provider.h"
#include "music/jpeg_segments.h"
#include "music/media_player_reader.h"

namespace {

using namespace vormelind;

// Unlike assert, this check stays in builds that define NDEBUG, and the abort is what libFuzzer
// records as a crash.
void check(bool condition) {
  if (!condition) std::abort();
}

// Holds for a cover from either source, decoded or read as a blob: each pixel is an index into the
// colours in use, and packing then reading gives an equal image.
void check_cover(const CoverImage& image) {
  check(image.count >= 1 && image.count <= kCoverMaxColors);
  for (uint8_t index : image.pixels) check(index < image.count);
  CoverImage again;
  check(read_cover(pack_cover(image), again) && again == image);
}

void cover(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const JpegSegments segments = check_jpeg_segments(data, bytes.size());
  CoverImage image;
  std::string error;
  if (decode_cover(data, bytes.size(), image, &error)) {
    // A decoded cover must also have passed the segment check, so decoding bytes that the check
    // refuses ends the run here.
    check(segments == JpegSegments::Sound);
    check_cover(image);
  } else {
    check(error == "format" || error == "too_large" || error == "decode");
    // An implication written as an or: a bad header must be reported as "format", while the other
    // segment results may go with any of the three words.
    check(segments != JpegSegments::BadHeader || error == "format");
    check(image == CoverImage{});
  }
  CoverImage blob;
  // The same bytes are also tried as a packed cover, whatever the decoder said about them.
  if (read_cover(bytes, blob)) check_cover(blob);
}

void media_player(std::string_view body) {
  PlayerState player;
  std::string entity;
  if (!parse_media_player(body, 1000, 1700000000000, player, entity)) {
    check(player.id.empty() && entity.empty());
    return;
  }
  check(player.id == "ha:" + entity);
  check(player.name.size() <= 48 && player.title.size() <= 96 && player.artist.size() <= 96);
  check(player.cover_url.empty() || is_media_player_proxy_path(player.cover_url));
  check(player.volume >= -1 && player.volume <= 100);
  // A negative duration leaves the position unchecked; with a duration of 200 a position of 201
  // aborts.
  check(player.duration_s < 0 || player.position_s <= player.duration_s);
}

void discord_players(std::string_view body) {
  // One default entry makes a change visible: a refused answer must leave the size at 1, and after
  // an accepted one a leftover entry would fail the "discord:" check by its empty id.
  std::vector<PlayerState> players(1);
  if (!parse_players(body, 1000, players)) {
    check(players.size() == 1);
    return;
  }
  check(players.size() <= DiscordMusicProvider::kMaxPlayers);
  for (const PlayerState& player : players) {
    // 8 is the length of "discord:", which leaves at most 32 bytes for the rest of the id.
    check(player.id.rfind("discord:", 0) == 0 && player.id.size() <= 8 + 32);
    check(player.id.find('"') == std::string::npos && player.id.find('\\') == std::string::npos);
    check(player.volume >= -1 && player.volume <= 100);
    // Without the cast a byte such as 0xC3 would be negative where char is signed, and would count
    // as a control character.
    for (char c : player.cover_url) check(static_cast<unsigned char>(c) >= 0x20 && c != '"');
  }
}

void timestamp(std::string_view text) {
  // 7 is a marker: a refused text must not have written to it.
  int64_t ms = 7;
  if (!parse_ha_timestamp(text, ms)) check(ms == 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no reader to pick, and size - 1 would wrap round.
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      cover(rest);
      break;
    case 1:
      media_player(rest);
      break;
    case 2:
      discord_players(rest);
      break;
    default:
      timestamp(rest);
      break;
  }
  return 0;
}
