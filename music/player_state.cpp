/*
 * Carries a player's change stamp and position from one report to the next and selects the player
 * that counts as now playing. Times are 32-bit millisecond readings compared by their difference,
 * so a wrap of the counter does no harm. The selection keeps no state of its own: the caller
 * passes the current id in.
 */
#include "music/player_state.h"

#include <algorithm>

namespace vormelind {

void PlayerState::assign(const PlayerState& other, uint32_t now_ms) {
  const bool changed =
      state != other.state || title != other.title || artist != other.artist || id != other.id;
  // Worked out before the copy below, which overwrites changed_at_ms with the other record's
  // stamp.
  const uint32_t stamp = (changed_at_ms != 0 && !changed) ? changed_at_ms : now_ms;
  *this = other;
  changed_at_ms = stamp;
}

int32_t PlayerState::position_now(uint32_t now_ms) const {
  if (position_s < 0) return -1;
  int64_t position = position_s;
  // Whole seconds only: 30 s read at 5000 gives 32 at 7999, as 2999 / 1000 is 2.
  if (state == MusicState::Playing) position += (now_ms - position_at_ms) / 1000;
  if (duration_s > 0) position = std::min<int64_t>(position, duration_s);
  return static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX));
}

void switch_playback(PlayerState& player, MusicState state, uint32_t now_ms) {
  if (player.position_s >= 0) {
    player.position_s = player.position_now(now_ms);
    player.position_at_ms = now_ms;
  }
  player.state = state;
}

namespace {

bool is_candidate(const PlayerState* player) {
  return player != nullptr &&
         (player->state == MusicState::Playing || player->state == MusicState::Paused);
}

// Between two players in the same state.
bool replaces_equal(const PlayerState& candidate, const PlayerState& best,
                    const std::string& current_id) {
  if (!current_id.empty()) {
    if (best.id == current_id) return false;
    if (candidate.id == current_id) return true;
  }
  // The signed difference survives the wrap: 5 against 4294967290 gives 11, so the candidate is
  // newer. Equal stamps keep the earlier list entry.
  return static_cast<int32_t>(candidate.changed_at_ms - best.changed_at_ms) > 0;
}

}  // namespace

int32_t pick_active_player(const std::vector<const PlayerState*>& players,
                           const std::string& current_id) {
  int32_t best = -1;
  for (size_t i = 0; i < players.size(); ++i) {
    const PlayerState* candidate = players[i];
    if (!is_candidate(candidate)) continue;
    bool take = false;
    if (best < 0) {
      take = true;
    } else {
      const PlayerState& current_best = *players[best];
      if (candidate->state != current_best.state) {
        take = candidate->state == MusicState::Playing;
      } else {
        take = replaces_equal(*candidate, current_best, current_id);
      }
    }
    if (take) best = static_cast<int32_t>(i);
  }
  return best;
}

}  // namespace vormelind
