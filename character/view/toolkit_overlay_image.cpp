/*
 * Wraps a caller's pixel buffer in a toolkit image that starts hidden; create comes first, as the
 * other methods do nothing while image_ is null.
 */
#include "character/view/toolkit_overlay_image.h"

#include "ui/area.h"
#include "ui/image.h"
#include "ui/object.h"

namespace vormelind {

bool ToolkitOverlayImage::create(const uint8_t* canvas, int32_t width, int32_t height,
                                 int32_t x, int32_t y) {
  descriptor_.format = ui::ColorFormat::Rgb565A8;
  descriptor_.width = width;
  descriptor_.height = height;
  descriptor_.stride = 2 * width;
  // The descriptor holds the pointer, not a copy of the pixels.
  descriptor_.data = canvas;
  // Two colour bytes and one alpha byte per pixel: 10 by 4 pixels take 120 bytes.
  descriptor_.data_size = static_cast<size_t>(width) * height * 3;
  x_ = x;
  y_ = y;
  image_ = ui::Image::create(parent_);
  image_->set_source(&descriptor_);
  image_->set_pos(x, y);
  image_->remove_flag(ui::ObjectFlag::Clickable);
  image_->add_flag(ui::ObjectFlag::GestureBubble);
  image_->remove_flag(ui::ObjectFlag::Scrollable);
  image_->add_flag(ui::ObjectFlag::Hidden);
  return true;
}

void ToolkitOverlayImage::set_hidden(bool hidden) {
  if (image_ == nullptr) return;
  if (hidden) {
    image_->add_flag(ui::ObjectFlag::Hidden);
  } else {
    image_->remove_flag(ui::ObjectFlag::Hidden);
  }
}

void ToolkitOverlayImage::invalidate() {
  if (image_ != nullptr) image_->invalidate();
}

void ToolkitOverlayImage::invalidate_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (image_ == nullptr) return;
  // The area comes in the parent's coordinates: with the image at (40, 20), x 50 to 59 becomes 10
  // to 19.
  image_->invalidate_local_area({x1 - x_, y1 - y_, x2 - x_, y2 - y_});
}

}  // namespace vormelind
