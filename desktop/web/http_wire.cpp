/*
 * Turns the bytes of an HTTP/1.x request into a checked head and builds the head of an answer,
 * without touching a socket. The functions build on one another: find_head_end says when enough
 * bytes have come, parse_head splits that stretch into a RequestHead, and body_length and
 * wants_close then read the parsed headers. Failures travel as HTTP status numbers, with 0 for
 * none, so a caller can answer with them directly. Nothing is kept between calls; find_head_end
 * scans from the first byte each time.
 */
#include "desktop/web/http_wire.h"

#include <algorithm>
#include <cctype>

#include "core/text_helpers.h"

namespace tavik {
namespace {

constexpr size_t kMaxLengthDigits = 18;  // stays far inside size_t

// The cast matters: std::isalnum is undefined for a negative value, which a byte above 0x7f is
// where char is signed.
bool is_token_char(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// Visible bytes only: a blank or a control byte would split the line anew.
bool is_target(std::string_view text) {
  if (text.empty() || (text.front() != '/' && text != "*")) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7f;
  });
}

// Bytes from 0x80 up pass, so UTF-8 text is allowed; an empty value passes too.
bool is_field_value(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "%41" becomes "A"; a '%' without two hex digits stays as it is.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound is checked first, so that "%4" at the end is copied as text rather than read past;
    // the second digit is looked up only when the first is good.
    int high = text[i] == '%' && i + 2 < text.size() ? vormelind::hex_digit(text[i + 1]) : -1;
    int low = high >= 0 ? vormelind::hex_digit(text[i + 2]) : -1;
    if (low < 0) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits, so that decoded output is not decoded again: "%2541" gives "%41".
    i += 2;
  }
  return out;
}

// The line from `at` up to its '\n', without the '\r' before it.
std::string_view line_at(std::string_view head, size_t at, size_t& next) {
  size_t end = head.find('\n', at);
  next = end == std::string_view::npos ? head.size() : end + 1;
  std::string_view line = head.substr(at, (end == std::string_view::npos ? head.size() : end) - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

int parse_request_line(std::string_view line, RequestHead& out) {
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two blanks are required: a request line with a doubled blank has three and answers
  // 400.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return 400;
  }
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  if (!is_token(method) || !is_target(target)) return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    return version.substr(0, 5) == "HTTP/" ? 505 : 400;
  }
  out.method = method;
  out.target = target;
  // The query is cut before decoding, so an encoded "?" stays in the path: "/a%3Fb?x=1" gives
  // "/a?b".
  out.path = percent_decoded(target.substr(0, target.find_first_of("?#")));
  out.http10 = version == "HTTP/1.0";
  return 0;
}

// True when the comma-separated list holds `word` (letter case aside).
bool has_token(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    if (same_name(trim_blanks(list.substr(0, comma)), word)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

const char* reason_of(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 423: return "Locked";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return status < 400 ? "OK" : "Error";
  }
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const std::string* RequestHead::find(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return &value;
  }
  return nullptr;
}

std::string RequestHead::value(std::string_view name) const {
  const std::string* found = find(name);
  return found != nullptr ? *found : std::string();
}

HeadEnd find_head_end(std::string_view bytes, size_t max_bytes, size_t max_lines) {
  HeadEnd end;
  size_t lines = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t newline = bytes.find('\n', at);
    // Checked before a whole line is needed, so a request line that never ends is refused as soon
    // as more than kMaxRequestLineBytes have come.
    if (lines == 0 && std::min(newline, bytes.size()) > kMaxRequestLineBytes) {
      end.status = 414;
      return end;
    }
    if (newline == std::string_view::npos) break;
    bool empty = newline == at || (newline == at + 1 && bytes[at] == '\r');
    at = newline + 1;
    if (at > max_bytes) break;
    // An empty line before any other counts as a line but does not end the head. For "GET /
    // HTTP/1.1\r\n\r\n" the first line leaves `at` at 16, and the empty one gives length 18.
    if (empty && lines > 0) {
      end.length = at;
      return end;
    }
    if (++lines > max_lines) {
      end.status = 431;
      return end;
    }
  }
  // Reached when the bytes run out or a line ends past max_bytes; status stays 0 only while there
  // is still room for more.
  if (bytes.size() > max_bytes) end.status = 431;
  return end;
}

int parse_head(std::string_view head, RequestHead& out) {
  // Filled aside and moved out only at the end, so `out` keeps its old content when the head is
  // refused.
  RequestHead parsed;
  size_t next = 0;
  int status = parse_request_line(line_at(head, 0, next), parsed);
  if (status != 0) return status;
  while (next < head.size()) {
    // `next` may be passed twice, as line_at takes the start by value before it sets the
    // reference.
    std::string_view line = line_at(head, next, next);
    if (line.empty()) break;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return 400;
    // A blank before the colon or a folded line is read differently by
    // different parsers, the stuff request smuggling is made of.
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_blanks(line.substr(colon + 1));
    if (!is_token(name) || !is_field_value(value)) return 400;
    parsed.headers.emplace_back(name, value);
  }
  out = std::move(parsed);
  return 0;
}

BodyLength body_length(const RequestHead& head, size_t max_bytes) {
  BodyLength body;
  // Refused before any length is read, so a request with both headers never has its body measured
  // by Content-Length.
  if (head.find("Transfer-Encoding") != nullptr) {
    body.status = 411;
    return body;
  }
  const std::string* first = nullptr;
  for (const auto& [name, value] : head.headers) {
    if (!same_name(name, "Content-Length")) continue;
    bool digits = !value.empty() && value.size() <= kMaxLengthDigits &&
                  std::all_of(value.begin(), value.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
    // A repeated length is accepted only with the very same digits; "5" followed by "05" is 400.
    if (!digits || (first != nullptr && *first != value)) {
      body.status = 400;
      return body;
    }
    first = &value;
  }
  if (first == nullptr) return body;
  // Cannot throw: at this point the text is 1 to 18 decimal digits.
  size_t length = std::stoull(*first);
  if (length > max_bytes) {
    body.status = 413;
    return body;
  }
  body.length = length;
  return body;
}

bool wants_close(const RequestHead& head) {
  const std::string* connection = head.find("Connection");
  if (connection != nullptr && has_token(*connection, "close")) return true;
  // Without "close", HTTP/1.1 stays open by default, while HTTP/1.0 closes unless keep-alive is
  // asked for.
  return head.http10 && (connection == nullptr || !has_token(*connection, "keep-alive"));
}

std::string answer_head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                        size_t content_length, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(content_length) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  return out;
}

}  // namespace tavik
