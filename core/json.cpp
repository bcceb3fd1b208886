#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vormelind {
namespace {

using Members = Json::object_t;  // a vector of (key, value) in document order

// By position; the map's own operator[] takes keys.
const std::string& key_at(const Members& members, size_t i) {
  return static_cast<const Members::Container&>(members)[i].first;
}

// Finds a member's position by key in constant time. Holds positions only;
// the keys stay in the object, whose storage outlives the index.
struct MemberHash {
  using is_transparent = void;
  const Members* members;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  size_t operator()(size_t i) const { return (*this)(key_at(*members, i)); }
};

struct MemberEqual {
  using is_transparent = void;
  const Members* members;
  std::string_view key(size_t i) const { return key_at(*members, i); }
  std::string_view key(std::string_view k) const { return k; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return key(a) == key(b);
  }
};

using MemberIndex = std::unordered_set<size_t, MemberHash, MemberEqual>;

// A number of the text beyond a double's range: its place among the text's
// numbers, in document order, and its sign.
struct Overflow {
  size_t index;
  bool negative;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the JSON number at the start of `text`, or 0 when there is none
// (the grammar only: "-", digits without a leading zero, fraction, exponent).
size_t number_length(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return 0;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return 0;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  return i;
}

// True when a number that no double holds is too large rather than too
// small: the power of ten of its first significant digit is positive.
bool beyond_large(std::string_view number) {
  const size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  long long power = 0;
  if (e != std::string_view::npos) {
    std::string_view exponent = number.substr(e + 1);
    const bool minus = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
    long long value = 0;
    for (char c : exponent) {
      if (value < 1000000000) value = value * 10 + (c - '0');  // far past any double either way
    }
    power = minus ? -value : value;
  }
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const size_t first = whole.find_first_not_of("-0");
  if (first != std::string_view::npos) return power + static_cast<long long>(whole.size() - first) > 0;
  // Below one: the zeros after the point make it smaller still.
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  const size_t zeros = fraction.find_first_not_of('0');
  return zeros != std::string_view::npos && power - static_cast<long long>(zeros) > 0;
}

// Writes each number of the text that lies beyond a double's range as 0,
// noting its place and sign; the rest is copied as it is. Strings are
// passed over whole, so nothing inside them is taken for a number.
std::string mark_overflows(std::string_view text, std::vector<Overflow>& overflows) {
  std::string out;
  out.reserve(text.size());
  size_t numbers = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const size_t length = (c == '-' || is_digit(c)) ? number_length(text.substr(i)) : 0;
    if (length == 0) {
      out += c;
      ++i;
      continue;
    }
    const std::string_view number = text.substr(i, length);
    double value = 0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + length, value);
    if (error == std::errc::result_out_of_range && beyond_large(number)) {
      overflows.push_back(Overflow{numbers, c == '-'});
      out += '0';
    } else {
      out.append(number);
    }
    ++numbers;
    i += length;
  }
  return out;
}

// Builds the document from the library's events. Unlike the library's own
// builder it finds a repeated key without a linear search, so an object
// parses in time linear in its members; order is kept and the last of
// duplicate keys wins, in the place of the first. It also counts nesting and
// tells an early end of input from other faults.
// With a filter, values the filter does not ask for are read and dropped:
// an object filter keeps the listed members, an array filter [f] filters
// each element with f, true keeps a value whole. A kept member whose value
// has the wrong kind becomes null. Dropped values still count for nesting.
class DocumentBuilder {
 public:
  DocumentBuilder(Json& root, int limit, size_t length, const Json* filter,
                  const std::vector<Overflow>* overflows)
      : root_(root), limit_(limit), length_(length), root_filter_(filter), overflows_(overflows) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(Json::number_integer_t v) { return number(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return number(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return number(v); }
  bool string(std::string& v) { return scalar(std::move(v)); }
  bool binary(Json::binary_t& v) { return scalar(std::move(v)); }

  bool start_object(std::size_t) {
    if (!enter()) return false;
    const Json* filter = nullptr;
    if (!open_slot(Json::value_t::object, filter)) return true;
    Json* object = place(Json::object());
    Members* members = object->get_ptr<Json::object_t*>();
    open_.push_back(Open{object, MemberIndex(0, MemberHash{members}, MemberEqual{members}), filter});
    return true;
  }
  bool start_array(std::size_t) {
    if (!enter()) return false;
    const Json* filter = nullptr;
    if (!open_slot(Json::value_t::array, filter)) return true;
    open_.push_back(Open{place(Json::array()), MemberIndex(), filter});
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    if (skipping_ > 0) return true;
    Open& object = open_.back();
    if (root_filter_ != nullptr) {
      member_filter_ = member_of(object.filter, name);
      if (member_filter_ == nullptr) return true;
    }
    Members& members = *object.value->get_ptr<Json::object_t*>();
    const auto found = object.index.find(std::string_view(name));
    if (found != object.index.end()) {
      member_ = &static_cast<Members::Container&>(members)[*found].second;
      return true;
    }
    members.emplace_back(std::move(name), nullptr);
    object.index.insert(members.size() - 1);
    member_ = &members.back().second;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    // The lexer reads one past the last byte when the input ran out.
    if (error_ == JsonError::None) {
      error_ = (!root_done_ && position > length_) ? JsonError::IncompleteInput
                                                   : JsonError::InvalidInput;
    }
    return false;
  }

  JsonError error() const { return error_; }

 private:
  struct Open {
    Json* value;
    MemberIndex index;     // objects only
    const Json* filter;    // null without a filter
  };

  // Where a new value goes: the root, the end of the open array, or the
  // member whose key came last.
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json* container = open_.back().value;
    if (container->is_array()) {
      Json::array_t& elements = *container->get_ptr<Json::array_t*>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  // A number that stood beyond a double's range comes as the 0 written in
  // its place, and becomes an infinity with its sign.
  template <typename Value>
  bool number(Value value) {
    const size_t index = numbers_++;
    if (overflows_ != nullptr && next_overflow_ < overflows_->size() &&
        (*overflows_)[next_overflow_].index == index) {
      const bool negative = (*overflows_)[next_overflow_++].negative;
      constexpr double kInfinity = std::numeric_limits<double>::infinity();
      return scalar(negative ? -kInfinity : kInfinity);
    }
    return scalar(value);
  }

  template <typename Value>
  bool scalar(Value&& value) {
    if (keep_scalar()) place(Json(std::forward<Value>(value)));
    if (depth_ == 0) root_done_ = true;
    return true;
  }

  static bool allows(const Json* filter) {
    if (filter == nullptr || filter->is_null()) return false;
    return !filter->is_boolean() || filter->get<bool>();
  }
  static bool keeps_whole(const Json* filter) { return filter->is_boolean(); }

  static const Json* member_of(const Json* filter, const std::string& k) {
    if (keeps_whole(filter)) return filter;
    const Json* member = json_member(*filter, k);
    return allows(member) ? member : nullptr;
  }
  static const Json* element_of(const Json* filter) {
    if (keeps_whole(filter)) return filter;
    if (!filter->is_array() || filter->empty()) return nullptr;
    const Json* element = &filter->front();
    return allows(element) ? element : nullptr;
  }

  bool in_array() const { return !open_.empty() && open_.back().value->is_array(); }

  // The filter of the value that starts now; null when it is dropped whole.
  const Json* slot_filter() const {
    if (open_.empty()) return root_filter_;
    if (in_array()) return element_of(open_.back().filter);
    return member_filter_;
  }

  // True when the container is built; otherwise it is skipped to its end,
  // leaving a null where its member or the root was kept.
  bool open_slot(Json::value_t kind, const Json*& filter) {
    filter = nullptr;
    if (skipping_ > 0) {
      ++skipping_;
      return false;
    }
    if (root_filter_ == nullptr) return true;
    filter = slot_filter();
    if (filter == nullptr) {
      skipping_ = 1;
      return false;
    }
    if (keeps_whole(filter) || filter->type() == kind) return true;
    if (!in_array()) place(Json(nullptr));
    skipping_ = 1;
    return false;
  }

  // A scalar the filter keeps as it is; one it keeps a place for becomes null.
  bool keep_scalar() {
    if (skipping_ > 0) return false;
    if (root_filter_ == nullptr) return true;
    const Json* filter = slot_filter();
    if (filter == nullptr) return false;
    if (keeps_whole(filter)) return true;
    if (!in_array()) place(Json(nullptr));
    return false;
  }

  bool enter() {
    if (++depth_ > limit_) {
      error_ = JsonError::TooDeep;
      return false;
    }
    return true;
  }
  bool close() {
    if (--depth_ == 0) root_done_ = true;
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    open_.pop_back();
    return true;
  }

  Json& root_;
  int limit_;
  size_t length_;
  const Json* root_filter_;
  std::vector<Open> open_;
  Json* member_ = nullptr;
  const Json* member_filter_ = nullptr;
  int skipping_ = 0;
  int depth_ = 0;
  bool root_done_ = false;
  JsonError error_ = JsonError::None;
  const std::vector<Overflow>* overflows_;
  size_t numbers_ = 0;
  size_t next_overflow_ = 0;
};

bool only_white_space(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not.
size_t utf8_sequence_length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

void write_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A stray byte would make the whole document unreadable; it becomes U+FFFD.
      const size_t n = utf8_sequence_length(text, i);
      if (n == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void write_double(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";  // JSON has no words for these
    return;
  }
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";  // "-0" would read back as the integer 0
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

struct Style {
  bool pretty;
};

void write_value(const Json& value, const Style& style, int level, std::string& out);

void new_line(const Style& style, int level, std::string& out) {
  if (!style.pretty) return;
  out += "\r\n";
  out.append(static_cast<size_t>(level) * 2, ' ');
}

void write_object(const Json& value, const Style& style, int level, std::string& out) {
  if (value.empty()) {
    out += "{}";
    return;
  }
  out += '{';
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ',';
    first = false;
    new_line(style, level + 1, out);
    write_string(it.key(), out);
    out += style.pretty ? ": " : ":";
    write_value(it.value(), style, level + 1, out);
  }
  new_line(style, level, out);
  out += '}';
}

void write_array(const Json& value, const Style& style, int level, std::string& out) {
  if (value.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  bool first = true;
  for (const Json& element : value) {
    if (!first) out += ',';
    first = false;
    new_line(style, level + 1, out);
    write_value(element, style, level + 1, out);
  }
  new_line(style, level, out);
  out += ']';
}

void write_value(const Json& value, const Style& style, int level, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: write_object(value, style, level, out); break;
    case Json::value_t::array: write_array(value, style, level, out); break;
    case Json::value_t::string: write_string(value.get_ref<const std::string&>(), out); break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<Json::number_integer_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<Json::number_unsigned_t>());
      break;
    case Json::value_t::number_float: write_double(value.get<double>(), out); break;
    default: out += "null"; break;  // null, binary, discarded
  }
}

std::string write_document(const Json& value, bool pretty) {
  std::string out;
  try {
    write_value(value, Style{pretty}, 0, out);
  } catch (const std::bad_alloc&) {
    // What fitted is kept; writing has no error result.
  }
  return out;
}

JsonError parse_document(std::string_view text, const Json* filter, Json& out, int nesting_limit,
                         bool overflow_as_infinity = false) {
  if (only_white_space(text)) return JsonError::EmptyInput;
  // The library's lexer takes a NUL byte for the end of the text, which
  // would let anything behind it pass.
  if (text.find('\0') != std::string_view::npos) return JsonError::InvalidInput;
  try {
    std::vector<Overflow> overflows;
    std::string marked;
    if (overflow_as_infinity) {
      marked = mark_overflows(text, overflows);
      text = marked;
    }
    Json document;
    DocumentBuilder parser(document, nesting_limit, text.size(), filter,
                           overflow_as_infinity ? &overflows : nullptr);
    const bool ok = Json::sax_parse(text, &parser, nlohmann::detail::input_format_t::json, true);
    if (!ok) {
      return parser.error() == JsonError::None ? JsonError::InvalidInput : parser.error();
    }
    out = std::move(document);
    return JsonError::None;
  } catch (const std::bad_alloc&) {
    return JsonError::NoMemory;
  } catch (const std::exception&) {
    return JsonError::InvalidInput;
  }
}


}  // namespace

const char* json_error_name(JsonError error) {
  switch (error) {
    case JsonError::None: return "Ok";
    case JsonError::EmptyInput: return "EmptyInput";
    case JsonError::IncompleteInput: return "IncompleteInput";
    case JsonError::InvalidInput: return "InvalidInput";
    case JsonError::NoMemory: return "NoMemory";
    case JsonError::TooDeep: return "TooDeep";
  }
  return "InvalidInput";
}

JsonError json_parse(std::string_view text, Json& out, int nesting_limit) {
  return parse_document(text, nullptr, out, nesting_limit);
}

JsonError json_parse_overflow_as_infinity(std::string_view text, Json& out, int nesting_limit) {
  return parse_document(text, nullptr, out, nesting_limit, true);
}

JsonError json_parse_filtered(std::string_view text, const Json& filter, Json& out,
                              int nesting_limit) {
  return parse_document(text, &filter, out, nesting_limit);
}

std::string json_write(const Json& value) { return write_document(value, false); }

std::string json_write_pretty(const Json& value) { return write_document(value, true); }

const Json* json_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json* json_member(const Json* object, std::string_view key) {
  return object == nullptr ? nullptr : json_member(*object, key);
}

bool json_get_integer(const Json* value, int32_t& out) {
  if (value == nullptr) return false;
  if (value->is_number_unsigned()) {
    const auto v = value->get<Json::number_unsigned_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (value->is_number_integer()) {
    const auto v = value->get<Json::number_integer_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    out = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

bool json_get_unsigned(const Json* value, uint32_t& out) {
  if (value == nullptr || !value->is_number_integer()) return false;
  if (value->is_number_unsigned()) {
    const auto v = value->get<Json::number_unsigned_t>();
    if (v > std::numeric_limits<uint32_t>::max()) return false;
    out = static_cast<uint32_t>(v);
    return true;
  }
  const auto v = value->get<Json::number_integer_t>();
  if (v < 0 || v > std::numeric_limits<uint32_t>::max()) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool json_is_integer(const Json* value) {
  int32_t ignored = 0;
  return json_get_integer(value, ignored);
}

bool json_is_number(const Json* value) { return value != nullptr && value->is_number(); }
bool json_is_bool(const Json* value) { return value != nullptr && value->is_boolean(); }
bool json_is_string(const Json* value) { return value != nullptr && value->is_string(); }
bool json_is_object(const Json* value) { return value != nullptr && value->is_object(); }
bool json_is_array(const Json* value) { return value != nullptr && value->is_array(); }
bool json_is_null(const Json* value) { return value != nullptr && value->is_null(); }

}  // namespace vormelind
