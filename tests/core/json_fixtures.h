#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/json.h"

namespace vormelind::testing {

// A document from JSON text that the test knows to be valid.
inline Json doc(const std::string& text) {
  Json value;
  EXPECT_EQ(json_parse(text, value), JsonError::None) << text;
  return value;
}

}  // namespace vormelind::testing
