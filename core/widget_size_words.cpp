/*
 * Names and parses widget sizes. Their codes are the bits 1, 2 and 4, so a switch replaces the
 * array indexed by number.
 */
#include "core/widget_size_words.h"

#include "core/word_tables.h"

namespace vormelind {

const char* widget_size_name(WidgetSize v) {
  switch (v) {
    case WidgetSize::Wide: return "wide";
    case WidgetSize::Full: return "full";
    default: return "small";
  }
}
bool parse_widget_size(const char* word, WidgetSize* out) {
  constexpr WidgetSize kValues[] = {WidgetSize::Small, WidgetSize::Wide, WidgetSize::Full};
  return parse_by_values(kValues, widget_size_name, word, out);
}

}  // namespace vormelind
