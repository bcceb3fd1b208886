#pragma once

#include <string>
#include <vector>

namespace vormelind {

// One thing the voice may name: a Home Assistant entity or a character,
// with the name the user says for it.
struct NamedId {
  std::string id;
  std::string name;
};

// In the order the App found them.
using NameList = std::vector<NamedId>;

}  // namespace vormelind
