#pragma once

#include <nlohmann/json_fwd.hpp>

// The JSON document type by name only, for headers that pass documents by
// reference or pointer: the library itself (core/json.h) costs every unit
// that includes it seconds to compile.
namespace vormelind {

using Json = nlohmann::ordered_json;

}  // namespace vormelind
