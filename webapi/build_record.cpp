/*
 * Keeps one id and its build per key in a JSON text, with no state between calls. Each call parses
 * the whole text anew, and a changed store comes back as new text that the caller must keep for
 * later lookups. A new id under a key replaces the old one.
 */
#include "webapi/build_record.h"

#include <optional>

#include "core/json.h"

namespace vormelind {

namespace {

Json parse_store(std::string_view text) {
  Json store;
  if (json_parse(text, store) != JsonError::None || !store.is_object()) return Json::object();
  return store;
}

// A missing member reads as the empty text, one of another type as none.
std::optional<std::string> member_text(const Json& record, std::string_view key) {
  const Json* value = json_member(record, key);
  if (value == nullptr) return std::string();
  if (!value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

bool put_build_record(std::string_view text, std::string_view key, std::string_view id,
                      std::string_view build, std::string& out) {
  if (key.empty() || id.empty()) return false;
  Json store = parse_store(text);
  const Json* record = json_member(store, key);
  // An absent value from member_text equals no text, so a record whose id is a number gets
  // rewritten, while a missing build matches an empty one.
  if (json_is_object(record) && member_text(*record, "id") == id &&
      member_text(*record, "build") == build) {
    return false;
  }
  // This assignment may invalidate the record pointer, so nothing may read it from here on.
  store[std::string(key)] = Json{{"id", std::string(id)}, {"build", std::string(build)}};
  out = json_write(store);
  return true;
}

std::string get_build_record(std::string_view text, std::string_view key, std::string_view id) {
  if (key.empty() || id.empty()) return {};
  const Json store = parse_store(text);
  const Json* record = json_member(store, key);
  if (!json_is_object(record)) return {};
  auto text_of = [&](std::string_view name) {
    const Json* value = json_member(*record, name);
    return json_is_string(value) ? value->get<std::string>() : std::string();
  };
  // A missing or non-string id reads as empty and cannot match, since an empty id was turned away
  // above.
  if (text_of("id") != id) return {};
  return text_of("build");
}

}  // namespace vormelind
