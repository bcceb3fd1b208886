#pragma once

#include <cstdint>

// The sizes a widget tile comes in.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

// Bit values, so a widget type can allow a set of sizes.
enum class WidgetSize : uint8_t { Small = 1, Wide = 2, Full = 4 };

// Never null; a value outside the enumeration gives its fallback word.
const char* widget_size_name(WidgetSize v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_widget_size(const char* word, WidgetSize* out);

}  // namespace vormelind
