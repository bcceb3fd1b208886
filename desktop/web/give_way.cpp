#include "desktop/web/give_way.h"

#include <algorithm>
#include <tuple>

namespace tavik {

bool GiveWayRank::goes_before(const GiveWayRank& other) const {
  return std::tie(standing, other.behind, held_since) <
         std::tie(other.standing, behind, other.held_since);
}

Young young_kind(const SlotView& slot, SteadyTime now) {
  if (slot.phase == Phase::Reading && now - slot.since < kArrivingTime) return Young::Arriving;
  if (slot.phase == Phase::Idle && slot.answered == 0 && slot.behind == 0 &&
      now - slot.accepted < kFirstBytesTime) {
    return Young::Silent;
  }
  return Young::No;
}

namespace {

// The rank by what the connection does, before its floor.
GiveWayRank rank_by_state(const SlotView& slot, SteadyTime now, bool among_newest) {
  GiveWayRank rank;
  rank.held_since = slot.phase == Phase::Reading ? slot.since : slot.last_done;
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
      case Young::Silent: rank.kept_until = slot.accepted + kFirstBytesTime; return rank;
      case Young::No: break;
    }
  }
  rank.standing = Standing::Holding;
  return rank;
}

// The latest of the floors of the connection, of its request, and, between
// requests, of its last answer: a page sends its next request on the
// connection kept alive for it a moment after the answer, as a new one sends
// its first after the accept.
SteadyTime floor_end(const SlotView& slot) {
  SteadyTime end = slot.accepted + kFloorTime;
  if (slot.phase == Phase::Reading) end = std::max(end, slot.since + kFloorTime);
  if (slot.phase == Phase::Idle) end = std::max(end, slot.last_done + kFloorTime);
  return end;
}

}  // namespace

GiveWayRank give_way_rank(const SlotView& slot, SteadyTime now, bool among_newest) {
  GiveWayRank rank = rank_by_state(slot, now, among_newest);
  const SteadyTime floor = floor_end(slot);
  if (rank.standing != Standing::Kept && now < floor) {
    rank.standing = Standing::Kept;
    rank.kept_until = floor;
  }
  return rank;
}

}  // namespace tavik
