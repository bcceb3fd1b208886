#pragma once

#include <cstdint>

namespace ui {

// A width or height: pixels, a percentage of the parent's content size, or
// the size of the object's own content (its children, text or image).
struct Length {
  enum class Kind : uint8_t { Pixels, Percent, Content };
  Kind kind = Kind::Pixels;
  int32_t value = 0;

  constexpr Length() = default;
  constexpr Length(int32_t pixels) : value(pixels) {}  // NOLINT: pixels read naturally
  constexpr Length(Kind k, int32_t v) : kind(k), value(v) {}
  bool operator==(const Length&) const = default;
};

constexpr Length percent(int32_t p) { return {Length::Kind::Percent, p}; }
constexpr Length content_size() { return {Length::Kind::Content, 0}; }

}  // namespace ui
