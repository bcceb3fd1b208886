#pragma once

#include <cstdint>

namespace vormelind {

// One picture's worth of animation: which frame, where, and how it is bent.
struct AnimPose {
  uint16_t frame = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t squash = 0;  // > 0 squashes, < 0 stretches, within the traits' squash_max
  int32_t gaze_x = 0;
  int32_t gaze_y = 0;
  int32_t motion_x = 0;  // -1, 0, +1
  int32_t motion_y = 0;
  uint16_t fade_frame = 0;
  uint8_t fade_level = 0;  // 0 none, 3 strongest
  int32_t anchor_x = -128;  // the renderer's dot; -128 none
  int32_t anchor_y = -128;
  uint8_t mirrored = 0;

  bool operator==(const AnimPose&) const = default;
};

}  // namespace vormelind
