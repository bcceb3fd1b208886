#include <ctime>

#include "app/app.h"
#include "core/platform_services.h"

namespace vormelind {

namespace {

// Before this the system clock has not been set yet.
constexpr int64_t kEarliestWallClockS = 1600000000;

}  // namespace

void App::apply_music() {
  const MusicSection& music = settings_.music;
  MusicSettings config;
  config.enabled = settings_.modules.music;
  config.control = music.control;
  config.cover = music.cover;
  config.ha_enabled = settings_.modules.home_assistant && !music.players.empty();
  config.ha_url = settings_.home_assistant.url;
  config.ha_token = settings_.home_assistant.token;
  config.players = music.players;
  config.discord_url = music.discord_url;
  config.discord_token = music.discord_token;
  config.discord_enabled = !music.discord_url.empty() && !music.discord_token.empty();
  config.genre_lookup = music.genre_lookup;
  config.genre_base_url = ports_.genre_base;
  music_.apply_settings(config, sim::millis());
}

// Players report their position against the wall clock; without a set
// clock the service is told it does not know the time.
void App::update_music(uint32_t now_ms) {
  const int64_t system_s = std::time(nullptr);
  music_.wall_clock_ms =
      clock_.valid() && system_s > kEarliestWallClockS ? system_s * 1000 : 0;
  music_.update(now_ms);
  follow_music(now_ms);
}

}  // namespace vormelind
