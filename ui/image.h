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
  // Where in the picture (relative to the object) pixels may be drawn; the
  // rest is known to be clear. A move then redraws only that part, at the
  // old place and the new. Each new picture that changes it sets it again;
  // a new source forgets it. Not for an image with a background or border.
  void set_drawn_area(const Area& local);

 protected:
  explicit Image(Object& parent);
  bool has_self_size() const override { return true; }
  Size self_size(int32_t max_width) const override;
  void draw_content(DrawContext& ctx, const Area& clip, Opa opa) const override;
  void invalidate_move(const Area& from, const Area& clip) override;

 private:
  Area whole() const;

  const ImageDescriptor* source_ = nullptr;
  bool drawn_known_ = false;
  Area drawn_;
  // Every drawn area since the last move: what may still show at the old
  // place.
  Area drawn_since_move_;
};

}  // namespace ui
