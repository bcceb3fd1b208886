/*
 * Turns the clips' poses into one shared list of distinct pictures, aiming at a given count.
 * build_frames paints each slot into a Pool, which gives equal pictures one id, and keeps those
 * ids per clip and slot. With too few pictures vary_holds repaints some slots; with too many
 * merge_down joins similar neighbours. Both work by rewriting the ids, which are renumbered in
 * clip order at the end. The target can be missed, and that is reported on stderr.
 */
#include "frame_budget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace ghost_art {
namespace {

// Face pixels weigh more: a changed look matters more than a hem ripple.
int difference(const Canvas& a, const Canvas& b) {
  int d = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (a.px[size_t(y) * kW + x] != b.px[size_t(y) * kW + x])
        d += (y >= 40 && y <= 60 && x >= 16 && x <= 47) ? 4 : 1;
  return d;
}

// Pictures count as equal when frame.px is equal; anything else in a Painted comes from the first
// one added. Entries are not removed, so an id stays a valid index even after merge_down stops
// using it.
struct Pool {
  std::vector<Painted> frames;
  std::map<std::vector<uint8_t>, int> index;
  int add(const Painted& p) {
    auto it = index.find(p.frame.px);
    if (it != index.end()) return it->second;
    int id = int(frames.size());
    frames.push_back(p);
    index.emplace(p.frame.px, id);
    return id;
  }
};

// Adds variety to held slots of unprotected clips until the pool is big enough.
void vary_holds(const std::vector<ClipOut>& clips, const std::vector<bool>& prot,
                std::vector<std::vector<int>>& ids, Pool& pool, size_t target) {
  for (int round = 1; round <= 8 && pool.frames.size() < target; ++round) {
    for (size_t c = 0; c < clips.size() && pool.frames.size() < target; ++c) {
      if (prot[c]) continue;
      // The first and last slot keep their pictures, so the joins between clips don't change.
      for (size_t s = 1; s + 1 < ids[c].size() && pool.frames.size() < target; ++s) {
        // Compares with the id the previous slot has by now. In a run 5 5 5 5 5, giving slot 1 a
        // new id 9 means slot 2 no longer counts as held, so slot 3 is the next to change.
        bool held = ids[c][s] == ids[c][s - 1];
        if (!held && round <= 4) continue;
        // Starts from the clip's own pose in each round, so the changes don't add up: round 3
        // shifts hem_phase by 3, not by 1 + 2 + 3.
        Pose p = clips[c].slots[s].pose;
        p.hem_phase += round;
        if (p.hem == Hem::Still || p.hem == Hem::Tucked || p.hem == Hem::Limp) p.hem_lean = (round % 2) ? 1 : -1;
        if (round > 3) p.hem_lean += (int(s) % 2) ? 1 : -1;
        ids[c][s] = pool.add(paint_pose(p));
      }
    }
  }
}

void merge_down(const std::vector<bool>& prot, std::vector<std::vector<int>>& ids, Pool& pool,
                size_t target) {
  std::vector<bool> frame_prot(pool.frames.size(), false);
  for (size_t c = 0; c < ids.size(); ++c)
    if (prot[c])
      for (int id : ids[c]) frame_prot[size_t(id)] = true;
  std::vector<int> alias(pool.frames.size());
  for (size_t i = 0; i < alias.size(); ++i) alias[i] = int(i);
  size_t live = pool.frames.size();
  // The pixels behind an id don't change during merging, so a cost once computed stays valid for
  // later passes.
  std::map<std::pair<int, int>, int> cost;
  while (live > target) {
    int best = std::numeric_limits<int>::max(), ba = -1, bb = -1;
    for (const auto& list : ids)
      for (size_t s = 1; s < list.size(); ++s) {
        int a = list[s - 1], b = list[s];
        if (a == b || (frame_prot[size_t(a)] && frame_prot[size_t(b)])) continue;
        auto key = std::minmax(a, b);
        auto it = cost.find(key);
        if (it == cost.end())
          it = cost.emplace(key, difference(pool.frames[size_t(a)].frame, pool.frames[size_t(b)].frame)).first;
        if (it->second < best) {
          best = it->second;
          ba = key.first;
          bb = key.second;
        }
      }
    if (ba < 0) break;
    // The survivor is the protected one, else the earlier one.
    int keep = frame_prot[size_t(bb)] ? bb : ba, drop = keep == ba ? bb : ba;
    // Replaces the dropped id in all clips, so one picture goes out of use per pass. Protected
    // clips are not touched: a pair with two protected frames was skipped, and otherwise the
    // protected one is kept.
    for (auto& list : ids)
      for (int& id : list)
        if (id == drop) id = keep;
    --live;
  }
}

}  // namespace

ArtFrames build_frames(const std::vector<ClipOut>& clips, const std::vector<int>& protected_clips,
                       size_t target) {
  std::vector<bool> prot(clips.size(), false);
  for (int c : protected_clips) prot[size_t(c)] = true;
  Pool pool;
  std::vector<std::vector<int>> ids(clips.size());
  for (size_t c = 0; c < clips.size(); ++c)
    for (const Slot& s : clips[c].slots) ids[c].push_back(pool.add(paint_pose(s.pose)));
  if (pool.frames.size() < target) vary_holds(clips, prot, ids, pool, target);
  if (std::getenv("GHOST_ART_STATS")) std::fprintf(stderr, "ghost_art: %zu distinct pictures\n", pool.frames.size());
  if (pool.frames.size() > target) merge_down(prot, ids, pool, target);

  // Number the surviving frames in clip order.
  ArtFrames out;
  // -1 marks a picture not yet written out. Ids 5 5 9 become 0 0 1, and merged-away pictures are
  // left behind because no slot refers to them.
  std::vector<int> renum(pool.frames.size(), -1);
  for (size_t c = 0; c < clips.size(); ++c) {
    std::vector<uint16_t> list;
    std::vector<Cue> cues;
    for (size_t s = 0; s < ids[c].size(); ++s) {
      int id = ids[c][s];
      if (renum[size_t(id)] < 0) {
        renum[size_t(id)] = int(out.frames.size());
        out.frames.push_back(pool.frames[size_t(id)]);
      }
      list.push_back(uint16_t(renum[size_t(id)]));
      // Cues stay per slot, so slots that share a picture can still differ in offset and squash.
      cues.push_back(clips[c].slots[s].cue);
    }
    out.clip_ids.push_back(list);
    out.clip_cues.push_back(cues);
  }
  if (out.frames.size() != target)
    std::fprintf(stderr, "ghost_art: %zu frames, wanted %zu\n", out.frames.size(), target);
  return out;
}

}  // namespace ghost_art
