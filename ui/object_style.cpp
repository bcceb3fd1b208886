/*
 * Stores local styles for two states and resolves the value that applies now. Each setter writes
 * one field, records it in the set bits and reports through style_changed whether a redraw is
 * enough or a new layout is needed. Getters go through pick, which prefers the pressed values
 * while the object is pressed; text getters repeat that search up the parents before using a
 * fallback.
 */
#include "ui/object.h"

#include "ui/display.h"

namespace ui {
namespace {

// These two can change measured sizes; changes to other properties set through the macro need only
// a redraw.
constexpr uint32_t kLayoutProperties = StyleValues::kBorderWidth | StyleValues::kTextFont;

}  // namespace

void Object::style_changed(bool affects_layout) {
  invalidate();
  if (affects_layout) mark_layout_dirty();
}

void Object::clear_styles() {
  main_ = StyleValues{};
  pressed_ = StyleValues{};
  layout_ = LayoutStyle{};
  style_changed(true);
}

// The set bit is tested along with the value, because an unset field may already hold the same
// value by default. Setting it explicitly still matters: for text properties it stops the search
// from going on to the parent.
#define UI_STYLE_SETTER(name, type, field, property)                  \
  void Object::set_##name(type value, State state) {                  \
    StyleValues& v = values_for(state);                               \
    if (v.has(StyleValues::property) && v.field == value) return;     \
    v.field = value;                                                  \
    v.set |= StyleValues::property;                                   \
    style_changed((StyleValues::property & kLayoutProperties) != 0);  \
  }

UI_STYLE_SETTER(bg_color, Color, bg_color, kBgColor)
UI_STYLE_SETTER(bg_opa, Opa, bg_opa, kBgOpa)
UI_STYLE_SETTER(border_color, Color, border_color, kBorderColor)
UI_STYLE_SETTER(border_width, int32_t, border_width, kBorderWidth)
UI_STYLE_SETTER(radius, int32_t, radius, kRadius)
UI_STYLE_SETTER(text_color, Color, text_color, kTextColor)
UI_STYLE_SETTER(text_font, const Font*, text_font, kTextFont)
UI_STYLE_SETTER(text_align, TextAlign, text_align, kTextAlign)
UI_STYLE_SETTER(text_opa, Opa, text_opa, kTextOpa)
UI_STYLE_SETTER(opa, Opa, opa, kOpa)

#undef UI_STYLE_SETTER

const StyleValues* Object::pick(StyleValues::Property p) const {
  // The choice is made per property. If the pressed styles set only bg_color, the border still
  // comes from the default state; nullptr means that neither sets it.
  if (pressed_state_ && pressed_.has(p)) return &pressed_;
  if (main_.has(p)) return &main_;
  return nullptr;
}

// Text values pass down from the parents, like inherited styles.
template <class T>
static T inherited(const Object* o, StyleValues::Property p, T StyleValues::*field, T fallback,
                   const StyleValues* (Object::*pick)(StyleValues::Property) const) {
  // The walk starts at the object itself, and each ancestor is resolved in its own state, so a
  // label without a text color takes the pressed color of a pressed parent. The nearest value wins
  // outright; nothing is combined.
  for (; o != nullptr; o = o->parent())
    if (const StyleValues* v = (o->*pick)(p)) return v->*field;
  return fallback;
}

Color Object::bg_color() const {
  const StyleValues* v = pick(StyleValues::kBgColor);
  return v ? v->bg_color : StyleValues{}.bg_color;
}

Opa Object::bg_opa() const {
  const StyleValues* v = pick(StyleValues::kBgOpa);
  return v ? v->bg_opa : StyleValues{}.bg_opa;
}

Color Object::border_color() const {
  const StyleValues* v = pick(StyleValues::kBorderColor);
  return v ? v->border_color : StyleValues{}.border_color;
}

int32_t Object::border_width() const {
  const StyleValues* v = pick(StyleValues::kBorderWidth);
  return v ? v->border_width : 0;
}

int32_t Object::radius() const {
  const StyleValues* v = pick(StyleValues::kRadius);
  return v ? v->radius : 0;
}

// Not looked up in the parents, because draw already multiplies in the parent's opacity.
Opa Object::opa() const {
  const StyleValues* v = pick(StyleValues::kOpa);
  return v ? v->opa : kOpaCover;
}

Color Object::text_color() const {
  return inherited(this, StyleValues::kTextColor, &StyleValues::text_color, Color{0},
                   &Object::pick);
}

const Font* Object::text_font() const {
  return inherited<const Font*>(this, StyleValues::kTextFont, &StyleValues::text_font,
                                display_->default_font(), &Object::pick);
}

TextAlign Object::text_align() const {
  return inherited(this, StyleValues::kTextAlign, &StyleValues::text_align, TextAlign::Left,
                   &Object::pick);
}

Opa Object::text_opa() const {
  return inherited(this, StyleValues::kTextOpa, &StyleValues::text_opa, kOpaCover,
                   &Object::pick);
}

}  // namespace ui
