#pragma once

#include <cstdint>


// The widget type registry: each tile type describes itself once with its
// id, names, allowed sizes, option table and factory. Kept in the core so
// that settings validation can read the option tables.
namespace vormelind {

class Widget;  // the tile interface lives with the tiles
using WidgetFactory = Widget* (*)();

enum class WidgetOptionType : uint8_t { Bool, Int, Text, Choice, Color, Entity };

struct WidgetOptionChoice {
  const char* value;
  const char* label_de;
  const char* label_en;
};

struct WidgetOptionSpec {
  const char* key;
  WidgetOptionType type;
  const char* default_text;
  const char* label_de;
  const char* label_en;
  int32_t min;
  int32_t max;
  // Choices of a choice option, or the allowed domains of an entity option
  // (none: every domain).
  const WidgetOptionChoice* choices;
  uint8_t choice_count;
};

struct WidgetTypeDescriptor {
  const char* id;
  const char* name_de;
  const char* name_en;
  uint8_t sizes;  // bit set of WidgetSize codes
  const WidgetOptionSpec* options;
  uint8_t option_count;
  WidgetFactory factory;
};

inline constexpr int kMaxWidgetTypes = 32;

// 1 when added; 0 for a null descriptor, an empty id, no factory, no size,
// an id already there or a full table. The registry does not own descriptors.
int register_widget_type(const WidgetTypeDescriptor* descriptor);
// First type whose id equals the text; null for none or a null text.
const WidgetTypeDescriptor* find_widget_type(const char* id);
// A new tile when the type exists and allows the size; null otherwise.
Widget* create_widget(const char* id, uint8_t size);
const WidgetTypeDescriptor* widget_type_at(int index);
int widget_type_count();
void clear_widget_types();

// Factories of the seven built-in tiles; a null one makes no tile.
struct BuiltinWidgetFactories {
  WidgetFactory weather = nullptr;
  WidgetFactory timer = nullptr;
  WidgetFactory music = nullptr;
  WidgetFactory ha_value = nullptr;
  WidgetFactory ha_switch = nullptr;
  WidgetFactory clock = nullptr;
  WidgetFactory calendar = nullptr;
};

// Registers weather, timer, music, ha_value, ha_switch, clock and calendar,
// in this order, which is also the catalogue's order. Called once at start.
void register_builtin_widget_types(const BuiltinWidgetFactories& factories = {});

// The built-in descriptors in registration order, without factories.
inline constexpr int kBuiltinWidgetTypeCount = 7;
extern const WidgetTypeDescriptor builtin_widget_types[kBuiltinWidgetTypeCount];

}  // namespace vormelind
