#include "ui/image.h"

#include "ui/draw_context.h"

namespace ui {

Image* Image::create(Object& parent) {
  return adopt(parent, std::unique_ptr<Image>(new Image(parent)));
}

Image::Image(Object& parent) : Object(parent) { remove_flag(ObjectFlag::Clickable); }

void Image::set_source(const ImageDescriptor* source) {
  invalidate();
  source_ = source;
  mark_layout_dirty();
}

Object::Size Image::self_size(int32_t) const {
  if (source_ == nullptr) return {};
  return {source_->width, source_->height};
}

void Image::draw_content(DrawContext& ctx, const Area& clip, Opa opa) const {
  if (source_ == nullptr) return;
  const Area content = content_area();
  ctx.image(*source_, content.x1, content.y1, opa, content.intersect(clip));
}

}  // namespace ui
