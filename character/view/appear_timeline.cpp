#include "character/view/appear_timeline.h"

namespace vormelind {
namespace {

constexpr int32_t kShown = 8;

// Glints spark alone, then the body dissolves in from the top with a stretch,
// lands with a squash and rests.
AppearStep appearing(uint32_t t) {
  AppearStep s;
  if (t < 120) {
    s.level = 0;
    s.glint_size = static_cast<int32_t>(t / 40) + 1;
    return s;
  }
  if (t < 440) {
    const int32_t u = 8 * static_cast<int32_t>(t - 120);
    const int32_t step = u / 320;
    s.level = step + 1;
    s.glint_size = u < 1280 ? 3 - step / 2 : 0;
    s.lift = t < 280 ? 2 : (t < 380 ? 1 : 0);
    s.sets_squash = true;
    s.squash = t < 380 ? -1 : 0;
    return s;
  }
  if (t < 520) {
    s.sets_squash = true;
    s.squash = 1;
    return s;
  }
  s.ended = t >= kAppearMs;
  return s;
}

// The body rises, stretches and dissolves; two glints linger and shrink.
AppearStep vanishing(uint32_t t) {
  AppearStep s;
  if (t < 220) {
    const int32_t ti = static_cast<int32_t>(t);
    s.level = kShown - 2 * ti / 55;
    s.lift = ti / 110 + 1;
    s.sets_squash = true;
    s.squash = -1;
    return s;
  }
  s.level = 0;
  if (t < kVanishMs) {
    s.glint_size = t < 320 ? 3 : 1;
    s.glint_count = 2;
    return s;
  }
  s.ended = true;
  return s;
}

}  // namespace

AppearStep appear_step(AppearMode mode, uint32_t t_ms) {
  switch (mode) {
    case AppearMode::Appearing: return appearing(t_ms);
    case AppearMode::Vanishing: return vanishing(t_ms);
    case AppearMode::None: break;
  }
  return {};
}

}  // namespace vormelind
