/*
 * Builds a Home Assistant tile in its small or full form, draws it at once, and gates later
 * updates on the service's revision.
 */
#include "widgets/ha_tile_widget.h"

#include "home_assistant/home_assistant_source.h"
#include "widgets/tile_kit.h"

namespace vormelind {

HaTileWidget::~HaTileWidget() { free_ha_icon_view(icon_); }

void HaTileWidget::create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
                          const char* settings_json) {
  context_ = context;
  tile_ = make_ha_tile(size == WidgetSize::Full, is_english(context_), settings_json);
  root_ = tile_root(parent);
  if (tile_.full) {
    build_full();
  } else {
    build_small();
  }
  after_build();
  // Makes the update(0) below draw even if the service's revision still equals last_counter_.
  drawn_ = false;
  update(0);
}

HomeAssistantSource* HaTileWidget::service_of() const {
  return context_.sources != nullptr ? context_.sources->home_assistant : nullptr;
}

bool HaTileWidget::take_revision() {
  const HomeAssistantSource* service = service_of();
  const uint32_t counter = service != nullptr ? service->revision() : 0;
  // Without a service the counter stays 0, so such a tile draws only once.
  const bool changed = !drawn_ || counter != last_counter_;
  last_counter_ = counter;
  return changed;
}

}  // namespace vormelind
