#pragma once

#include <string>
#include <string_view>

namespace vormelind {

// The first problem a strict check met: a field path ("pages[1].widget")
// and a reason word ("type", "range", ...). Meaningful only after a failure.
struct FieldError {
  std::string field;
  std::string reason;
};

// Fills each output that is given.
inline void store_field_error(std::string* field_out, std::string* reason_out,
                              std::string_view field, std::string_view reason) {
  if (field_out != nullptr) field_out->assign(field);
  if (reason_out != nullptr) reason_out->assign(reason);
}

}  // namespace vormelind
