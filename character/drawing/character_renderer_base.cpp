// The base frame: squash and stretch maps, cross-fade, mirroring, gaze and
// the motion trail.
#include <algorithm>
#include <cstdlib>

#include "character/drawing/character_renderer.h"
#include "character/drawing/renderer_tables.h"
#include "character/drawing/sprite_codec.h"

namespace vormelind {
namespace {

// Prepares the palette-index frame and, separately, the line maps that squash and stretch it. The
// maps give the source row and column for each output line, with -1 for none, and their inverses
// let part anchors follow the body. draw_base decodes a frame into base_.indices and then changes
// it in place: fade, mirror, gaze and trail, in that order. The steps share scratch_ buffers, so
// what one leaves there does not outlive the next. The placement flags must be current before
// draw_base runs, because they decide whether the frame may be mirrored.
constexpr std::size_t kMaxDoubledEntries = 510;
constexpr std::size_t kMaxSkippedEntries = 512;
constexpr int kMaxEyeSide = 32;

// Looks at the first `listed` entries alone, so the order of squash_rows decides which rows give
// way first as the squash grows. `listed` must not exceed the table size; build_squash_maps caps
// it.
bool listed_row(const CharacterTraits& t, int row, int listed) {
  for (int k = 0; k < listed; ++k) {
    if (t.squash_rows[k] == row) return true;
  }
  return false;
}

bool listed_column(const CharacterTraits& t, int column, int listed_pairs) {
  for (int k = 0; k < listed_pairs; ++k) {
    if (t.squash_columns[k].first == column || t.squash_columns[k].second == column) return true;
  }
  return false;
}

// Source lines in order, a listed one written twice, until the last line is
// in or the cap is reached.
template <typename Listed>
void doubled_lines(int count, Listed listed, std::vector<int16_t>& entries) {
  entries.clear();
  for (int line = 0; line < count && entries.size() < kMaxDoubledEntries; ++line) {
    entries.push_back(static_cast<int16_t>(line));
    // The cap is tested again because the push just above may have reached it.
    if (listed(line) && entries.size() < kMaxDoubledEntries) {
      entries.push_back(static_cast<int16_t>(line));
    }
  }
}

// The counterpart of doubled_lines: source lines in order with the listed ones left out, so the
// result is never longer than count.
template <typename Listed>
void skipped_lines(int count, Listed listed, std::vector<int16_t>& entries) {
  entries.clear();
  for (int line = 0; line < count && entries.size() < kMaxSkippedEntries; ++line) {
    if (!listed(line)) entries.push_back(static_cast<int16_t>(line));
  }
}

bool is_pupil(const CharacterTraits& t, uint8_t index) {
  for (int k = 0; k < std::ssize(t.pupil_indices); ++k) {
    if (t.pupil_indices[k] == index) return true;
  }
  return false;
}

}  // namespace

// Starts from identity maps, so a zero squash or missing traits still leaves valid ones. Otherwise
// the share of listed lines used grows with the squash: with 6 listed rows, squash_max 100 and
// squash 50, 6 * 50 / 100 = 3 rows are used. A squash beyond the maximum uses the full list.
void CharacterRenderer::build_squash_maps(int32_t squash) {
  const CharacterTraits* t = traits();
  for (int i = 0; i < height_; ++i) base_.rows[i] = static_cast<int16_t>(i);
  for (int j = 0; j < width_; ++j) base_.columns[j] = static_cast<int16_t>(j);
  if (squash != 0 && t != nullptr && t->squash_max != 0) {
    // Widened before abs, since the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t amount = std::abs(static_cast<int64_t>(squash));
    const int row_count = static_cast<int>(t->squash_rows.size());
    const int pair_count = static_cast<int>(t->squash_columns.size());
    const int rows = static_cast<int>(std::min<int64_t>(row_count * amount / t->squash_max, row_count));
    const int pairs =
        static_cast<int>(std::min<int64_t>(pair_count * amount / t->squash_max, pair_count));
    build_squash_rows(squash, rows);
    build_squash_columns(squash, pairs);
  }
  // Runs for the identity maps too, as draw_one_placement reads the inverses whatever the squash
  // is.
  build_inverse_maps();
}

void CharacterRenderer::build_squash_rows(int32_t squash, int listed) {
  const CharacterTraits& t = *traits();
  const auto is_listed = [&](int row) { return listed_row(t, row, listed); };
  if (squash < 0) {
    // Taller: the picture grows upward and the top rows fall off.
    std::vector<int16_t>& entries = scratch_.squash_entries;
    doubled_lines(height_, is_listed, entries);
    // Aligns the last entry with the bottom row. With height 96 and 4 doubled rows there are 100
    // entries, skip is 4, and output rows 0 to 95 show entries 4 to 99.
    const int skip = static_cast<int>(entries.size()) - height_;
    for (int i = 0; i < height_; ++i) base_.rows[i] = i + skip >= 0 ? entries[i + skip] : -1;
    return;
  }
  // Shorter: the picture sinks to the bottom.
  std::vector<int16_t>& entries = scratch_.squash_entries;
  skipped_lines(height_, is_listed, entries);
  // With height 96 and 4 rows left out, 92 entries remain: output rows 0 to 3 get -1 and row 4
  // shows entry 0.
  const int empty = height_ - static_cast<int>(entries.size());
  for (int i = 0; i < height_; ++i) base_.rows[i] = i < empty ? -1 : entries[i - empty];
}

void CharacterRenderer::build_squash_columns(int32_t squash, int listed_pairs) {
  const CharacterTraits& t = *traits();
  const auto is_listed = [&](int column) { return listed_column(t, column, listed_pairs); };
  if (squash < 0) {
    // Narrower, centred.
    std::vector<int16_t>& entries = scratch_.squash_entries;
    skipped_lines(width_, is_listed, entries);
    const int length = static_cast<int>(entries.size());
    // With width 64 and 6 columns left out, 58 entries remain and the offset is 3, so columns 0 to
    // 2 and 61 to 63 stay empty.
    const int offset = (width_ - length) / 2;
    for (int j = 0; j < width_; ++j) {
      const int k = j - offset;
      base_.columns[j] = k >= 0 && k < length ? entries[k] : -1;
    }
    return;
  }
  // Wider, centred.
  std::vector<int16_t>& entries = scratch_.squash_entries;
  doubled_lines(width_, is_listed, entries);
  const int length = static_cast<int>(entries.size());
  // Cuts the surplus evenly: 70 entries on a width of 64 give first = 3, so entries 3 to 66 are
  // shown and three are lost on each side.
  const int first = (length - width_) / 2;
  for (int j = 0; j < width_; ++j) {
    const int k = first + j;
    base_.columns[j] = k >= 0 && k < length ? entries[k] : -1;
  }
}

// Where each source row and column ended up, so that part anchors follow the
// body; lines that vanished take the place of their neighbour.
void CharacterRenderer::build_inverse_maps() {
  std::fill(base_.inverse_rows.begin(), base_.inverse_rows.end(), -1);
  std::fill(base_.inverse_columns.begin(), base_.inverse_columns.end(), -1);
  for (int i = 0; i < height_; ++i) {
    const int r = base_.rows[i];
    // A doubled source row appears twice in the map; the test for -1 keeps the upper of the two
    // places.
    if (r >= 0 && base_.inverse_rows[r] == -1) base_.inverse_rows[r] = static_cast<int16_t>(i);
  }
  // Goes from the bottom up so that the row below is already settled when a vanished row copies
  // its place. The last row has none below and falls back to itself.
  for (int r = height_ - 1; r >= 0; --r) {
    if (base_.inverse_rows[r] != -1) continue;
    base_.inverse_rows[r] = r == height_ - 1 ? static_cast<int16_t>(r) : base_.inverse_rows[r + 1];
  }
  for (int j = 0; j < width_; ++j) {
    const int c = base_.columns[j];
    if (c >= 0 && base_.inverse_columns[c] == -1) {
      base_.inverse_columns[c] = static_cast<int16_t>(j);
    }
  }
  // Goes left to right for the same reason, but a vanished column lands one past its left
  // neighbour. The result can therefore reach width_ or more; draw_one_placement copes by clipping
  // each pixel.
  for (int c = 0; c < width_; ++c) {
    if (base_.inverse_columns[c] != -1) continue;
    base_.inverse_columns[c] = c == 0 ? 0 : static_cast<int16_t>(base_.inverse_columns[c - 1] + 1);
  }
}

void CharacterRenderer::draw_base(const AnimPose& pose, uint8_t mood) {
  if (def_ == nullptr || !decode_frame(*def_, pose.frame, base_.indices.data())) return;
  apply_fade(pose);
  // Anchors are not mirrored, so a flipped body would part from its accessories and props. While
  // any placement is active the frame keeps its direction. Mirroring comes after the fade so that
  // both mixed frames are flipped together.
  if (pose.mirrored != 0 && !any_placement_active()) mirror_rows();
  const CharacterTraits* t = traits();
  const bool glancing = t != nullptr && mood < 8 && ((t->glance_moods >> mood) & 1) != 0;
  if ((pose.gaze_x != 0 || pose.gaze_y != 0) && glancing) apply_gaze(pose);
  apply_motion_trail(pose);
}

// Mixes in the second frame by an ordered 4 x 4 dither instead of blending, as palette indices
// cannot be averaged. A higher fade_level raises the threshold and hands more pixels to
// fade_frame.
void CharacterRenderer::apply_fade(const AnimPose& pose) {
  if (pose.fade_level == 0 || pose.fade_frame >= def_->frames.size() ||
      pose.fade_frame == pose.frame) {
    return;
  }
  scratch_.frame.resize(base_.indices.size());
  // A failed decode leaves the current frame as it was, since nothing has been copied into it yet.
  if (!decode_frame(*def_, pose.fade_frame, scratch_.frame.data())) return;
  const int threshold = 4 * pose.fade_level;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (renderer_tables::kDither[y % 4][x % 4] < threshold) {
        base_.indices[pixel_at(x, y)] = scratch_.frame[pixel_at(x, y)];
      }
    }
  }
}

bool CharacterRenderer::any_placement_active() const {
  return std::any_of(placements_.active.begin(), placements_.active.end(),
                     [](uint8_t on) { return on != 0; });
}

void CharacterRenderer::mirror_rows() {
  for (int y = 0; y < height_; ++y) {
    auto row = base_.indices.begin() + pixel_at(0, y);
    std::reverse(row, row + width_);
  }
}

// Moves the pupils inside each eye rectangle in two passes: the first lifts them into
// scratch_.gaze and paints eye_white in their place, the second puts them back shifted. In a
// single pass a moved pupil could be met and moved again.
void CharacterRenderer::apply_gaze(const AnimPose& pose) {
  const CharacterTraits& t = *traits();
  for (int e = 0; e < std::ssize(t.eyes); ++e) {
    const EyeRect& eye = t.eyes[e];
    if (eye.w < 1 || eye.w > kMaxEyeSide || eye.h < 1 || eye.h > kMaxEyeSide) continue;
    scratch_.gaze.assign(static_cast<std::size_t>(eye.w) * eye.h, 0);
    for (int j = 0; j < eye.h; ++j) {
      for (int i = 0; i < eye.w; ++i) {
        const int x = eye.x + i, y = eye.y + j;
        if (!inside(x, y) || !is_pupil(t, base_.indices[pixel_at(x, y)])) continue;
        scratch_.gaze[i + j * eye.w] = base_.indices[pixel_at(x, y)];
        base_.indices[pixel_at(x, y)] = t.eye_white;
      }
    }
    for (int j = 0; j < eye.h; ++j) {
      for (int i = 0; i < eye.w; ++i) {
        const uint8_t pupil = scratch_.gaze[i + j * eye.w];
        const int64_t ti = i + static_cast<int64_t>(pose.gaze_x);
        const int64_t tj = j + static_cast<int64_t>(pose.gaze_y);
        // Index 0 in the buffer means no pupil here. Pixels shifted out of the rectangle are
        // dropped: in an eye 6 wide with gaze_x 2, a pupil at column 3 moves to 5 and one at
        // column 4 disappears.
        if (pupil == 0 || ti < 0 || tj < 0 || ti >= eye.w || tj >= eye.h) continue;
        const int x = eye.x + static_cast<int>(ti), y = eye.y + static_cast<int>(tj);
        if (!inside(x, y)) continue;
        uint8_t& there = base_.indices[pixel_at(x, y)];
        // Writing over white or another pupil alone keeps lids and outlines in front of the moved
        // pupil.
        if (there == t.eye_white || is_pupil(t, there)) there = pupil;
      }
    }
  }
}

// Shifts the rows from motion_trail down by the motion, leaving those above in place. With
// motion_x 2, column 5 shows what was in column 3, and columns 0 and 1 become index 0.
void CharacterRenderer::apply_motion_trail(const AnimPose& pose) {
  const CharacterTraits* t = traits();
  if (t == nullptr || (pose.motion_x == 0 && pose.motion_y == 0)) return;
  if (t->motion_trail < 0 || t->motion_trail >= height_) return;
  // Reads from a copy, because source and target overlap and pixels already written would
  // otherwise be read again.
  scratch_.frame = base_.indices;
  for (int y = t->motion_trail; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const int64_t sx = x - static_cast<int64_t>(pose.motion_x);
      const int64_t sy = y - static_cast<int64_t>(pose.motion_y);
      const bool in = sx >= 0 && sy >= 0 && sx < width_ && sy < height_;
      base_.indices[pixel_at(x, y)] =
          in ? scratch_.frame[pixel_at(static_cast<int>(sx), static_cast<int>(sy))] : 0;
    }
  }
}

}  // namespace vormelind
