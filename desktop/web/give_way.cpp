#include "desktop/web/give_way.h"

#include <tuple>

namespace tavik {

bool GiveWayRank::goes_before(const GiveWayRank& other) const {
  return std::tie(standing, other.behind, last_done) <
         std::tie(other.standing, behind, other.last_done);
}

bool is_new_silent(const SlotView& slot, SteadyTime now) {
  return slot.phase == Phase::Idle && slot.answered == 0 && slot.behind == 0 &&
         now - slot.last_done < kFirstBytesTime;
}

GiveWayRank give_way_rank(const SlotView& slot, SteadyTime now, bool among_newest_silent) {
  GiveWayRank rank;
  rank.last_done = slot.last_done;
  switch (slot.phase) {
    case Phase::Waiting:
      if (slot.in_line && slot.behind > 0) {
        rank.standing = Standing::Pipelined;
        rank.behind = slot.behind;
      }
      return rank;
    case Phase::Reading:
      if (!slot.has_head) break;
      if (now - slot.since < kBodyArrivingTime) {
        rank.kept_until = slot.since + kBodyArrivingTime;
        return rank;
      }
      rank.standing = Standing::SlowBody;
      return rank;
    case Phase::Idle:
      if (among_newest_silent && is_new_silent(slot, now)) {
        rank.kept_until = slot.last_done + kFirstBytesTime;
        return rank;
      }
      break;
    case Phase::Writing:
    case Phase::Closing:
      break;
  }
  rank.standing = Standing::Holding;
  return rank;
}

}  // namespace tavik
