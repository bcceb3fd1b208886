// Part placements: worn accessories, weather props and assistant status icons
// drawn at anchors that follow the frame, the mood and the squash.
#include "character/drawing/character_renderer.h"
#include "character/drawing/sprite_codec.h"
#include "core/accessory.h"

namespace vormelind {
namespace {

// Decides which parts are shown and draws them at their anchors. choose_placements fills
// placements_.active from the mood, props, status bits and worn accessories; draw_placements then
// draws the flagged parts in two passes, behind and in front. The flags must be chosen for the
// current definition before drawing, since drawing relies on the anchor and image checks made
// while choosing. The inverse squash maps must be built by then as well.
constexpr uint8_t kMaxMood = 5;
constexpr int kNotAccessory = -1;

}  // namespace

// Props and status icons are settled first and do not compete among themselves, but the slots they
// take are closed to accessories. Accessories follow in table order, so the lower index wins a
// shared slot.
void CharacterRenderer::choose_placements(uint8_t mood) {
  const int count = def_ != nullptr ? def_->placements.size() : 0;
  placements_.active.assign(count, 0);
  if (mood > kMaxMood || count == 0) return;
  uint8_t taken = 0;
  for (int i = 0; i < count; ++i) {
    if (placements_.accessory[i] != kNotAccessory || !placement_active(i, mood)) continue;
    placements_.active[i] = 1;
    taken |= def_->placements[i].slots;
  }
  // A worn accessory gives way to a prop or an earlier accessory on its slot.
  for (int j = 0; j < kAccessoryCount; ++j) {
    if ((conditions_.worn & (1u << j)) == 0 || (accessory_table[j].slots & taken) != 0) continue;
    bool any = false;
    // One accessory may have several placements, and those that qualify are switched on together.
    // Its slots are therefore taken after the loop, and only if something is really shown.
    for (int i = 0; i < count; ++i) {
      if (placements_.accessory[i] != j || !placement_active(i, mood)) continue;
      placements_.active[i] = 1;
      any = true;
    }
    if (any) taken |= accessory_table[j].slots;
  }
}

// Needed props must all be present and denied ones all absent, whereas one matching status bit is
// enough. With status_bits 6, either bit 1 or bit 2 will do; 0 means the status does not matter.
bool CharacterRenderer::placement_conditions(int placement) const {
  if (def_ == nullptr || placement < 0 || placement >= std::ssize(def_->placements)) return false;
  const PartPlacement& p = def_->placements[placement];
  if ((conditions_.props.props & p.need_props) != p.need_props) return false;
  if ((conditions_.props.props & p.deny_props) != 0) return false;
  return p.status_bits == 0 || (p.status_bits & conditions_.status_bits) != 0;
}

bool CharacterRenderer::placement_active(int placement, uint8_t mood) const {
  if (!placement_conditions(placement) || mood >= 8) return false;
  const PartPlacement& p = def_->placements[placement];
  if (((p.mood_mask >> mood) & 1) == 0) return false;
  // draw_one_placement indexes the anchors and takes a remainder by the number of images without
  // checking again, so both tests must stay here.
  if (p.anchor >= def_->anchors.size() || p.images.empty()) return false;
  const int accessory = placements_.accessory[placement];
  if (accessory == kNotAccessory) return true;
  return accessory >= 0 && (conditions_.worn & (1u << accessory)) != 0;
}

void CharacterRenderer::draw_placements(int pass, const AnimPose& pose, uint8_t mood,
                                        uint32_t now_ms) {
  // The mood limit also guards the per_mood lookup in draw_one_placement.
  if (def_ == nullptr || def_->placements.empty() || def_->part_palette.empty() ||
      mood > kMaxMood) {
    return;
  }
  for (int i = 0; i < std::ssize(def_->placements); ++i) {
    if (placements_.active[i] == 0) continue;
    const bool front = def_->placements[i].front != 0;
    // Pass 0 draws the parts behind, any other value those in front. Within a pass a later
    // placement covers an earlier one.
    if (front != (pass != 0)) continue;
    draw_one_placement(i, pose, mood, now_ms);
  }
}

void CharacterRenderer::draw_one_placement(int placement, const AnimPose& pose, uint8_t mood,
                                           uint32_t now_ms) {
  const PartPlacement& p = def_->placements[placement];
  const PartAnchor& anchor = def_->anchors[p.anchor];
  // The most specific anchor wins: one for the frame, then one for the mood, then the base.
  // kNoAnchor in x marks a missing entry.
  AnchorPoint at = anchor.per_mood[mood].x != kNoAnchor ? anchor.per_mood[mood] : anchor.base;
  if (anchor.per_frame != nullptr && pose.frame < def_->frames.size() &&
      anchor.per_frame[pose.frame].x != kNoAnchor) {
    at = anchor.per_frame[pose.frame];
  }
  // The product wraps at 32 bits on purpose: the animation is periodic anyway.
  const uint32_t step = p.fps == 0 ? 0 : static_cast<uint32_t>(p.fps * now_ms) / 1000u;
  const uint16_t image = p.images[step % p.images.size()];
  if (image >= def_->part_images.size()) {
    // Switches the part off until choose_placements runs again; until then it no longer counts in
    // any_placement_active either.
    placements_.active[placement] = 0;
    return;
  }
  // Moves the anchor to where the squash put that line. Anchors outside the sprite have no map
  // entry and are used as they are.
  const int x = at.x >= 0 && at.x < width_ ? base_.inverse_columns[at.x] : at.x;
  const int y = at.y >= 0 && at.y < height_ ? base_.inverse_rows[at.y] : at.y;
  const int64_t left = static_cast<int64_t>(pose.x) + x - p.pivot_x;
  const int64_t top = static_cast<int64_t>(pose.y) + y - p.pivot_y;
  const SpritePicture& picture = def_->part_images[image];
  scratch_.part.resize(static_cast<std::size_t>(picture.width) * picture.height);
  decode_part_image(*def_, picture, scratch_.part.data());
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) {
      const uint8_t index = scratch_.part[i + j * picture.width];
      const int64_t px = left + i, py = top + j;
      if (part_palette_.shown[index] == 0) continue;
      // Clips pixel by pixel, so a part may hang over an edge, and 64-bit sums keep large pose
      // offsets from overflowing.
      if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
      set_drawn_pixel(static_cast<int>(px), static_cast<int>(py), part_palette_.colour[index],
                      static_cast<uint8_t>(2 * effect_mask_), part_palette_.rim_source[index] != 0);
    }
  }
  ++placements_.drawn;
}

}  // namespace vormelind
