#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The local web server's HTTP/1.1 on the wire: where a request's head ends,
// what it says, how long its body is, and the head of an answer. Pure
// functions of the bytes, so the server around them only moves bytes.
namespace tavik {

inline constexpr size_t kMaxRequestLineBytes = 8192;

// A request's head as parsed; header names keep their letters as sent.
struct RequestHead {
  std::string method;
  std::string target;  // as sent
  std::string path;    // the target before its query, percent-decoded
  bool http10 = false;
  std::vector<std::pair<std::string, std::string>> headers;  // in order

  // The first header of that name (letter case aside); null when absent.
  const std::string* find(std::string_view name) const;
  // Its value, empty when absent.
  std::string value(std::string_view name) const;
};

// Where the head at the start of `bytes` ends. `status` is 0 while it is
// still coming or once `length` bytes hold it whole; 414 or 431 when a
// limit is passed on the way.
struct HeadEnd {
  int status = 0;
  size_t length = 0;  // 0 while incomplete
};
HeadEnd find_head_end(std::string_view bytes, size_t max_bytes, size_t max_lines);

// Parses a whole head (its request line, one header a line, the empty
// line); 0 when it is sound, else 400 (or 505 for another HTTP version).
int parse_head(std::string_view head, RequestHead& out);

// How long the request's body is: `status` 0 with `length` (a request
// without Content-Length has none), 400 for a malformed or doubled
// length, 411 for a transfer coding, 413 over max_bytes.
struct BodyLength {
  int status = 0;
  size_t length = 0;
};
BodyLength body_length(const RequestHead& head, size_t max_bytes);

// True when the client asks to end the connection after this answer.
bool wants_close(const RequestHead& head);

// The status line and headers of an answer, ending with its empty line;
// `headers` are written as given, then Content-Length and, when `close`,
// "Connection: close".
std::string answer_head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                        size_t content_length, bool close);

// Names compare without letter case.
bool same_name(std::string_view a, std::string_view b);

}  // namespace tavik
