#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vormelind {

// What is on screen, for the shell and the test API. Texts are the labels'
// texts and the area is the bubble object's corners (inclusive), each only
// while its element shows.
struct UiSnapshot {
  bool bubble_shown = false;
  bool bubble_below = false;
  bool focus_shown = false;
  bool badge_shown = false;
  bool row_shown = false;
  std::string bubble_text;
  std::string focus_text;
  std::string badge_text;
  std::array<int32_t, 4> bubble_area{};  // x1, y1, x2, y2
};

}  // namespace vormelind
