#pragma once

#include <string>

namespace vormelind {

struct HttpResult {
  int status = 0;  // 0: no status was obtained
  std::string body;
  std::string date;
  std::string expires;
  std::string last_modified;
  std::string error;  // set only when status is 0
};

}  // namespace vormelind
