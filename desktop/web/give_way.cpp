#include "desktop/web/give_way.h"

#include <tuple>

namespace tavik {

bool GiveWayRank::goes_before(const GiveWayRank& other) const {
  return std::tie(standing, other.behind, last_done) <
         std::tie(other.standing, behind, other.last_done);
}

Young young_kind(const SlotView& slot, SteadyTime now) {
  if (slot.phase == Phase::Reading && now - slot.since < kArrivingTime) return Young::Arriving;
  if (slot.phase == Phase::Idle && slot.answered == 0 && slot.behind == 0 &&
      now - slot.last_done < kFirstBytesTime) {
    return Young::Silent;
  }
  return Young::No;
}

GiveWayRank give_way_rank(const SlotView& slot, SteadyTime now, bool among_newest) {
  GiveWayRank rank;
  rank.last_done = slot.last_done;
  if (slot.phase == Phase::Waiting) {
    if (slot.in_line && slot.behind > 0) {
      rank.standing = Standing::Pipelined;
      rank.behind = slot.behind;
    }
    return rank;
  }
  if (among_newest) {
    switch (young_kind(slot, now)) {
      case Young::Arriving: rank.kept_until = slot.since + kArrivingTime; return rank;
      case Young::Silent: rank.kept_until = slot.last_done + kFirstBytesTime; return rank;
      case Young::No: break;
    }
  }
  rank.standing = Standing::Holding;
  return rank;
}

}  // namespace tavik
