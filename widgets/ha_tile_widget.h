#pragma once

#include <cstdint>
#include <string>

#include "widgets/ha_icon.h"
#include "widgets/ha_tile_content.h"
#include "widgets/widget.h"

namespace ui {
class Object;
}  // namespace ui

// What the Home Assistant tiles share: reading their options, the root
// they build on, the icon and the service they follow.
namespace vormelind {

class HomeAssistantSource;

class HaTileWidget : public Widget {
 public:
  ~HaTileWidget() override;

  void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
              const char* settings_json) final;

 protected:
  virtual void build_small() = 0;
  virtual void build_full() = 0;
  // Runs after either build, before the first update.
  virtual void after_build() {}

  HomeAssistantSource* service_of() const;
  // The service's revision; false when nothing changed since the last call
  // and the tile is drawn already.
  bool take_revision();

  HaTile tile_;
  ui::Object* root_ = nullptr;
  HaIconView icon_;
  std::string last_key_;
  bool drawn_ = false;

 private:
  uint32_t last_counter_ = 0;
};

}  // namespace vormelind
