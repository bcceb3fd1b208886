#pragma once

#include <cstdint>

#include "character/drawing/overlay_image.h"
#include "ui/image_descriptor.h"

namespace ui {
class Image;
class Object;
}  // namespace ui

namespace vormelind {

// The dream overlay's image on the UI toolkit, created under `parent` when
// the overlay is initialised. The image belongs to the parent.
class ToolkitOverlayImage final : public OverlayImage {
 public:
  explicit ToolkitOverlayImage(ui::Object& parent) : parent_(parent) {}

  bool create(const uint8_t* canvas, int32_t width, int32_t height, int32_t x,
              int32_t y) override;
  void set_hidden(bool hidden) override;
  void invalidate() override;
  void invalidate_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;

  ui::Image* image() const { return image_; }

 private:
  ui::Object& parent_;
  ui::Image* image_ = nullptr;
  ui::ImageDescriptor descriptor_{};
  int32_t x_ = 0;
  int32_t y_ = 0;
};

}  // namespace vormelind
