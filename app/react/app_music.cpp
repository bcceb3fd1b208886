#include <ctime>

#include "app/app_steps.h"
#include "core/platform_services.h"

namespace vormelind {

namespace {

// Before this the system clock has not been set yet.
constexpr int64_t kEarliestWallClockS = 1600000000;

}  // namespace

void App::Steps::apply_music(App& app) {
  const MusicSection& music = app.settings_.music;
  MusicSettings config;
  config.enabled = app.settings_.modules.music;
  config.control = music.control;
  config.cover = music.cover;
  config.ha_enabled = app.settings_.modules.home_assistant && !music.players.empty();
  config.ha_url = app.settings_.home_assistant.url;
  config.ha_token = app.settings_.home_assistant.token;
  config.players = music.players;
  config.discord_url = music.discord_url;
  config.discord_token = music.discord_token;
  config.discord_enabled = !music.discord_url.empty() && !music.discord_token.empty();
  config.genre_lookup = music.genre_lookup;
  config.genre_base_url = app.ports_.genre_base;
  app.music_.apply_settings(config, sim::millis());
}

// Players report their position against the wall clock; without a set
// clock the service is told it does not know the time.
void App::Steps::update_music(App& app, uint32_t now_ms) {
  const int64_t system_s = std::time(nullptr);
  app.music_.wall_clock_ms =
      app.clock_.valid() && system_s > kEarliestWallClockS ? system_s * 1000 : 0;
  app.music_.update(now_ms);
  follow_music(app, now_ms);
}

}  // namespace vormelind
