// The same request head in other bytes that every reader of it must read
// alike: header names in upper case, CRLF line ends as LF alone.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace fuzz {

// Header names (each line's text before its first colon) in upper case.
inline std::string upper_names(std::string_view head) {
  std::string out(head);
  bool in_name = false;  // the request line is no header
  for (char& c : out) {
    if (c == '\n') {
      in_name = true;
    } else if (c == ':') {
      in_name = false;
    } else if (in_name) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

inline std::string lf_only(std::string_view head) {
  std::string out;
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n') continue;
    out += head[i];
  }
  return out;
}

}  // namespace fuzz
