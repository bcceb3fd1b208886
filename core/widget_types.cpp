/*
 * Keeps one program-wide list of widget types and makes tiles from it. Registration checks a
 * descriptor and appends its pointer, look-ups scan by id, and create_widget calls the factory of
 * the type found. Descriptors are read in place, so they must outlive their registration.
 */
#include "core/widget_types.h"

#include <cstring>

namespace vormelind {
namespace {

struct Registry {
  const WidgetTypeDescriptor* types[kMaxWidgetTypes] = {};
  int count = 0;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Stands in for a missing factory, which registration would refuse: the type stays listed, but
// create_widget returns null for it.
Widget* no_tile() { return nullptr; }

}  // namespace

int register_widget_type(const WidgetTypeDescriptor* descriptor) {
  if (descriptor == nullptr || descriptor->id == nullptr || descriptor->id[0] == '\0') return 0;
  if (descriptor->factory == nullptr || descriptor->sizes == 0) return 0;
  Registry& r = registry();
  if (find_widget_type(descriptor->id) != nullptr || r.count >= kMaxWidgetTypes) return 0;
  r.types[r.count++] = descriptor;
  return 1;
}

const WidgetTypeDescriptor* find_widget_type(const char* id) {
  if (id == nullptr) return nullptr;
  const Registry& r = registry();
  for (int i = 0; i < r.count; ++i) {
    if (std::strcmp(r.types[i]->id, id) == 0) return r.types[i];
  }
  return nullptr;
}

Widget* create_widget(const char* id, uint8_t size) {
  const WidgetTypeDescriptor* type = find_widget_type(id);
  // One shared bit is enough, so size 0 matches no type.
  if (type == nullptr || (type->sizes & size) == 0) return nullptr;
  return type->factory();
}

const WidgetTypeDescriptor* widget_type_at(int index) {
  const Registry& r = registry();
  return index >= 0 && index < r.count ? r.types[index] : nullptr;
}

int widget_type_count() { return registry().count; }

// Old pointers stay in the array but lie beyond count, out of reach of the look-ups.
void clear_widget_types() { registry().count = 0; }

void register_builtin_widget_types(const BuiltinWidgetFactories& factories) {
  // The registry keeps pointers, so the descriptors with their factories
  // need a home for the life of the program.
  static WidgetTypeDescriptor types[kBuiltinWidgetTypeCount];
  const WidgetFactory given[kBuiltinWidgetTypeCount] = {
      factories.weather, factories.timer, factories.music, factories.ha_value,
      factories.ha_switch, factories.clock, factories.calendar};
  for (int i = 0; i < kBuiltinWidgetTypeCount; ++i) {
    // An id registered earlier keeps its descriptor, and a repeated call does not overwrite
    // entries already in use.
    if (find_widget_type(builtin_widget_types[i].id) != nullptr) continue;
    types[i] = builtin_widget_types[i];
    types[i].factory = given[i] != nullptr ? given[i] : no_tile;
    register_widget_type(&types[i]);
  }
}

}  // namespace vormelind
