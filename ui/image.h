#pragma once

#include "ui/image_descriptor.h"
#include "ui/object.h"

namespace ui {

// Shows a picture from an ImageDescriptor in the caller's memory. Its default
// size is the picture's size; it is not clickable. After changing pixels of
// the picture, invalidate the changed area.
class Image : public Object {
 public:
  static Image* create(Object& parent);

  // The descriptor is read at every redraw; it must outlive its use here.
  void set_source(const ImageDescriptor* source);
  const ImageDescriptor* source() const { return source_; }

 protected:
  explicit Image(Object& parent);
  bool has_self_size() const override { return true; }
  Size self_size(int32_t max_width) const override;
  void draw_content(DrawContext& ctx, const Area& clip, Opa opa) const override;

 private:
  const ImageDescriptor* source_ = nullptr;
};

}  // namespace ui
