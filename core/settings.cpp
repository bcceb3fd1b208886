/*
 * Defines the defaults that settings.h only declares; its extern declarations give these constants
 * external linkage, without which other files that use them would fail to link.
 */
#include "core/settings.h"

#include "core/calendar_words.h"
#include "core/claude_words.h"
#include "core/ha_words.h"
#include "core/voice_words.h"
#include "core/widget_size_words.h"

namespace vormelind {

const Reaction kDefaultRuleReaction = Reaction::Say;
const uint8_t kDefaultShownActivities = kShownActivityAll;
const Gesture kDefaultVoiceGesture = Gesture::DoubleTap;
const CalendarSourceKind kDefaultCalendarSource = CalendarSourceKind::HomeAssistant;
const WidgetSize kDefaultPageSize = WidgetSize::Full;
const WidgetSize kDefaultHomeSize = WidgetSize::Small;

}  // namespace vormelind
