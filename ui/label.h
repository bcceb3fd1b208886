#pragma once

#include <string>
#include <string_view>

#include "ui/object.h"

namespace ui {

// How a label treats text that does not fit its size. Text always wraps at
// the label's width; Wrap grows the height to the text (unless the height is
// set), Clip cuts at the label's edge, Dots ends the last line that fits
// with "...".
enum class LongMode : uint8_t { Wrap, Dots, Clip };

// A text object. Its default size is the size of its text, measured exactly
// as it is drawn (see text_size); it is not clickable.
class Label : public Object {
 public:
  static Label* create(Object& parent);

  void set_text(std::string_view text);
  const std::string& text() const { return text_; }
  void set_long_mode(LongMode mode);
  LongMode long_mode() const { return long_mode_; }

 protected:
  explicit Label(Object& parent);
  bool has_self_size() const override { return true; }
  Size self_size(int32_t max_width) const override;
  void draw_content(DrawContext& ctx, const Area& clip, Opa opa) const override;

 private:
  std::string text_;
  LongMode long_mode_ = LongMode::Wrap;
};

}  // namespace ui
