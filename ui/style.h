#pragma once

#include <cstdint>

#include "ui/color.h"

namespace ui {

struct Font;

// Object states that styles can be set for.
enum class State : uint8_t { Default = 0, Pressed = 1 };

enum class TextAlign : uint8_t { Left, Center, Right };

// Where an object sits relative to its parent's content area (the inner
// alignments) or, for Object::align_to, to another object (the outer ones).
enum class Align : uint8_t {
  Default,  // top left, the position counted from the parent's content corner
  TopLeft,
  TopMid,
  TopRight,
  LeftMid,
  Center,
  RightMid,
  BottomLeft,
  BottomMid,
  BottomRight,
  OutTopLeft,
  OutTopMid,
  OutTopRight,
  OutBottomLeft,
  OutBottomMid,
  OutBottomRight,
  OutLeftTop,
  OutLeftMid,
  OutLeftBottom,
  OutRightTop,
  OutRightMid,
  OutRightBottom,
};

enum class FlexFlow : uint8_t { None, Row };
enum class FlexAlign : uint8_t { Start, Center, End };

// A radius this large rounds the shorter side fully.
constexpr int32_t kRadiusCircle = 0x7FFF;

// Local style values of one state. A value counts only when its bit is set.
struct StyleValues {
  enum Property : uint32_t {
    kBgColor = 1u << 0,
    kBgOpa = 1u << 1,
    kBorderColor = 1u << 2,
    kBorderWidth = 1u << 3,
    kRadius = 1u << 4,
    kTextColor = 1u << 5,
    kTextFont = 1u << 6,
    kTextAlign = 1u << 7,
    kTextOpa = 1u << 8,
    kOpa = 1u << 9,
  };
  uint32_t set = 0;
  Color bg_color = 0xFFFFFF;
  Opa bg_opa = kOpaTransparent;
  Color border_color = 0x000000;
  int32_t border_width = 0;
  int32_t radius = 0;
  Color text_color = 0x000000;
  const Font* text_font = nullptr;
  TextAlign text_align = TextAlign::Left;
  Opa text_opa = kOpaCover;
  Opa opa = kOpaCover;

  bool has(Property p) const { return (set & p) != 0; }
};

// Style values that only the default state carries: they shape the layout.
struct LayoutStyle {
  int32_t pad_left = 0;
  int32_t pad_right = 0;
  int32_t pad_top = 0;
  int32_t pad_bottom = 0;
  int32_t pad_column = 0;
  int32_t max_width = 0;  // 0: none
  int32_t translate_y = 0;
  FlexFlow flex_flow = FlexFlow::None;
  FlexAlign flex_main = FlexAlign::Start;
  FlexAlign flex_cross = FlexAlign::Start;
};

}  // namespace ui
