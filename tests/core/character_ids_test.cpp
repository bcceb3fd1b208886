/*
 * Checks which character ids are accepted: 1 to 24 lower-case letters, digits or hyphens, with no
 * hyphen at either end.
 */
#include "core/character_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(CharacterIds, Validity) {
  struct Case {
    std::string id;
    bool valid;
  };
  // Upper case, underscores, blanks and UTF-8 letters are refused, not converted.
  const Case cases[] = {
      {"tavik", true},          {"a", true},     {"01", true},     {"night-owl", true},
      {std::string(24, 'x'), true},              {std::string(25, 'x'), false},
      {"", false},              {"-x", false},   {"x-", false},    {"Tavik", false},
      {"ta_vik", false},        {"ta vik", false}, {"t\xC3\xA4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_character_id(c.id), c.valid) << c.id;
}

}  // namespace
}  // namespace vormelind
