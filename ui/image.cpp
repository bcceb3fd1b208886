/*
 * Shows a picture and keeps redraws small when it moves. set_drawn_area collects where pixels may
 * have stood since the last move, and invalidate_move marks that part at the old place and the
 * current part at the new one.
 */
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
  drawn_known_ = false;
  mark_layout_dirty();
}

Area Image::whole() const {
  return source_ != nullptr ? Area::from_size(0, 0, source_->width, source_->height) : Area{};
}

void Image::set_drawn_area(const Area& local) {
  // While no area is known, the picture may have shown pixels anywhere, so the join starts from
  // whole().
  drawn_since_move_ = (drawn_known_ ? drawn_since_move_ : whole()).join(local);
  drawn_ = local;
  drawn_known_ = true;
}

void Image::invalidate_move(const Area& from, const Area& clip) {
  if (!drawn_known_) {
    Object::invalidate_move(from, clip);
    return;
  }
  display().invalidate(drawn_since_move_.moved(from.x1, from.y1).intersect(from).intersect(clip));
  display().invalidate(drawn_.moved(coords().x1, coords().y1).intersect(coords()).intersect(clip));
  // The old place is marked now, so what was drawn there no longer counts.
  drawn_since_move_ = drawn_;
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
