/*
 * Writes the registered widget types as a JSON array, straight from their static descriptors.
 * write_widget_catalogue walks the registry by index, type_object turns one descriptor into an
 * object, and option_object does the same for each entry of its option table. Both languages are
 * sent together, so the reader picks the label.
 */
#include "webapi/widget_catalogue.h"

#include "core/json.h"
#include "core/widget_size_words.h"
#include "core/widget_types.h"

namespace vormelind {

namespace {

// A missing text stays distinct from an empty one: null becomes JSON null, "" stays "".
Json text_or_null(const char* text) { return text != nullptr ? Json(text) : Json(nullptr); }

Json labels(const char* german, const char* english) {
  Json object = Json::object();
  object["de"] = text_or_null(german);
  object["en"] = text_or_null(english);
  return object;
}

const char* option_type_word(WidgetOptionType type) {
  switch (type) {
    case WidgetOptionType::Bool:
      return "bool";
    case WidgetOptionType::Int:
      return "int";
    case WidgetOptionType::Text:
      return "text";
    case WidgetOptionType::Choice:
      return "choice";
    case WidgetOptionType::Color:
      return "color";
    case WidgetOptionType::Entity:
      return "entity";
  }
  // Reached only by a value outside the enumerators. With no default above, a compiler can still
  // warn about a newly added type that lacks a word.
  return "text";
}

// The first four members are present for every option; the rest depends on the type. Choice and
// Entity share the choices table, but Entity sends the values alone, as "domains".
Json option_object(const WidgetOptionSpec& spec) {
  Json option = Json::object();
  option["key"] = text_or_null(spec.key);
  option["type"] = option_type_word(spec.type);
  option["default"] = text_or_null(spec.default_text);
  option["label"] = labels(spec.label_de, spec.label_en);
  if (spec.type == WidgetOptionType::Int) {
    option["min"] = spec.min;
    option["max"] = spec.max;
  } else if (spec.type == WidgetOptionType::Choice) {
    Json choices = Json::array();
    // A null table gives an empty array even when choice_count is not zero.
    for (uint8_t i = 0; i < spec.choice_count && spec.choices != nullptr; ++i) {
      const WidgetOptionChoice& choice = spec.choices[i];
      Json entry = Json::object();
      entry["value"] = text_or_null(choice.value);
      entry["label"] = labels(choice.label_de, choice.label_en);
      choices.push_back(std::move(entry));
    }
    option["options"] = std::move(choices);
  } else if (spec.type == WidgetOptionType::Entity) {
    Json domains = Json::array();
    for (uint8_t i = 0; i < spec.choice_count && spec.choices != nullptr; ++i) {
      domains.push_back(text_or_null(spec.choices[i].value));
    }
    option["domains"] = std::move(domains);
  }
  return option;
}

Json type_object(const WidgetTypeDescriptor& type) {
  Json object = Json::object();
  object["id"] = text_or_null(type.id);
  object["name"] = labels(type.name_de, type.name_en);
  Json sizes = Json::array();
  // type.sizes is a bit mask of WidgetSize values, so the list's order is fixed here and not by
  // the descriptor.
  for (WidgetSize size : {WidgetSize::Small, WidgetSize::Wide, WidgetSize::Full}) {
    if ((type.sizes & static_cast<uint8_t>(size)) != 0) sizes.push_back(widget_size_name(size));
  }
  object["sizes"] = std::move(sizes);
  Json settings = Json::array();
  for (uint8_t i = 0; i < type.option_count && type.options != nullptr; ++i) {
    settings.push_back(option_object(type.options[i]));
  }
  object["settings"] = std::move(settings);
  return object;
}

}  // namespace

std::string write_widget_catalogue() {
  Json catalogue = Json::array();
  for (int i = 0; i < widget_type_count(); ++i) {
    // An index without a descriptor is left out, so the array can be shorter than the count.
    if (const WidgetTypeDescriptor* type = widget_type_at(i))
      catalogue.push_back(type_object(*type));
  }
  return json_write(catalogue);
}

}  // namespace vormelind
