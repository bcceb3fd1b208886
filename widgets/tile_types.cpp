/*
 * Gathers the factory functions of seven tiles in one struct and hands it to the widget registry
 * in a single call. Only function addresses are passed on, so no tile is built at this point.
 */
#include "widgets/tile_types.h"

#include "core/widget_types.h"
#include "widgets/calendar_widget.h"
#include "widgets/clock_widget.h"
#include "widgets/ha_switch_widget.h"
#include "widgets/ha_value_widget.h"
#include "widgets/music_widget.h"
#include "widgets/timer_widget.h"
#include "widgets/weather_widget.h"

namespace vormelind {

void register_tile_types() {
  BuiltinWidgetFactories factories;
  factories.weather = &make_weather_widget;
  factories.timer = &make_timer_widget;
  factories.music = &make_music_widget;
  factories.ha_value = &make_ha_value_widget;
  factories.ha_switch = &make_ha_switch_widget;
  factories.clock = &make_clock_widget;
  factories.calendar = &make_calendar_widget;
  register_builtin_widget_types(factories);
}

}  // namespace vormelind
