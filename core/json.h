#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_fwd.h"

// The library's classes for our document type are compiled once, in
// core/json_instances.cpp, instead of again in every unit that uses them.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template struct nlohmann::ordered_map<std::string, nlohmann::ordered_json>;
extern template class nlohmann::detail::serializer<nlohmann::ordered_json>;
extern template class nlohmann::detail::json_ref<nlohmann::ordered_json>;
extern template class nlohmann::detail::json_sax_dom_parser<nlohmann::ordered_json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::ordered_json>;

// The JSON document type of the core and what the core needs around it:
// a parser with a nesting limit and fixed error words, writers that never
// throw, and type tests that tell integers from other numbers.
namespace vormelind {

// The root object or array is level 1.
inline constexpr int kJsonNestingLimit = 10;

enum class JsonError : uint8_t { None, EmptyInput, IncompleteInput, InvalidInput, NoMemory, TooDeep };

// "Ok" for None, else the error word ("EmptyInput", ...).
const char* json_error_name(JsonError error);

// Parses the whole text; trailing text other than white space is an error.
// `out` is written only on success. A duplicate key keeps the last value.
JsonError json_parse(std::string_view text, Json& out, int nesting_limit = kJsonNestingLimit);

// Like json_parse, but a number beyond a double's range (1e400, or 1 and
// 400 zeros) reads as an infinity with its sign instead of failing the
// whole text. For a document whose every value is checked on its own.
JsonError json_parse_overflow_as_infinity(std::string_view text, Json& out,
                                          int nesting_limit = kJsonNestingLimit);

// Like json_parse, but keeps only what `filter` asks for, so the rest of a
// large answer costs no memory: an object filter keeps its listed members
// (`{"a": true}`), an array filter `[f]` filters every element with f, and
// true keeps a value whole. A kept member of another kind than its filter
// becomes null; an array element of another kind is left out.
JsonError json_parse_filtered(std::string_view text, const Json& filter, Json& out,
                              int nesting_limit = kJsonNestingLimit);

// Compact form: no white space at all.
std::string json_write(const Json& value);
// Pretty form: two spaces per level, CR LF, no line break after the end.
std::string json_write_pretty(const Json& value);

// Members are looked up by exact key; null when absent or not an object.
const Json* json_member(const Json& object, std::string_view key);
const Json* json_member(const Json* object, std::string_view key);

// Type tests over values that may be absent (null pointer).
// An integer is written without fraction or exponent and fits signed 32 bits.
bool json_is_integer(const Json* value);
bool json_get_integer(const Json* value, int32_t& out);
// An integer written without fraction or exponent within 0..4294967295.
bool json_get_unsigned(const Json* value, uint32_t& out);
bool json_is_number(const Json* value);
bool json_is_bool(const Json* value);
bool json_is_string(const Json* value);
bool json_is_object(const Json* value);
bool json_is_array(const Json* value);
bool json_is_null(const Json* value);  // present and null; absent is not null

}  // namespace vormelind
