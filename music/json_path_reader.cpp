/*
 * Reads JSON one character at a time and hands each finished string, number or literal to a
 * callback with its path, such as "a/0/b"; objects and arrays are not reported themselves. Call
 * reset(), then feed() with pieces of any size, then finish(). mode_ tells what kind of token the
 * next character belongs to, and state_ what the grammar allows between tokens. Open containers
 * sit in frames_, each with the path length to return to, so path_ is one buffer that grows and is
 * cut back. Everything lives in fixed buffers, and the first error stops the reading until the
 * next reset().
 */
#include "music/json_path_reader.h"

#include <cstring>

#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only the outline of a number is checked; the caller reads the text.
bool is_literal_token(const char* token) {
  if (std::strcmp(token, "true") == 0 || std::strcmp(token, "false") == 0 ||
      std::strcmp(token, "null") == 0) {
    return true;
  }
  // This lets through a minus sign or digit in front but no plus sign, point or other word.
  if (!is_digit(token[0]) && token[0] != '-') return false;
  for (const char* p = token; *p != '\0'; ++p) {
    if (!is_digit(*p) && *p != '+' && *p != '-' && *p != '.' && *p != 'e' && *p != 'E')
      return false;
  }
  return true;
}

// Returns the number of bytes written, and out needs room for four. The lead byte carries the
// length and each later byte six bits: 0x20AC becomes E2 82 AC. No terminator is added.
size_t utf8_encode(uint32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

}  // namespace

void JsonPathReader::reset(JsonPathCallback callback, void* user) {
  callback_ = callback;
  user_ = user;
  depth_ = 0;
  state_ = State::ExpectValue;
  mode_ = Mode::Between;
  in_key_ = false;
  path_length_ = 0;
  path_[0] = '\0';
  value_length_ = 0;
  value_[0] = '\0';
  member_length_ = 0;
  member_[0] = '\0';
  unicode_value_ = 0;
  unicode_digits_ = 0;
  high_surrogate_ = 0;
  error_ = nullptr;
}

// Tokens and escapes may be split between two calls, since all progress is kept in members.
// Nothing after the failing character is read.
bool JsonPathReader::feed(const char* data, size_t length) {
  if (error_ != nullptr) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!put_char(data[i])) return false;
  }
  return true;
}

bool JsonPathReader::finish() {
  if (error_ != nullptr) return false;
  // A number has no closing character, so "12" on its own is reported only here. For "[12" the
  // space completes the number too, but the array is still open and the result is "incomplete".
  if (mode_ == Mode::Literal) {
    // The document ends in a number or literal: a space ends the token.
    if (!put_char(' ')) return false;
    if (state_ == State::Done) return true;
  } else if (state_ == State::Done) {
    return true;
  }
  return fail("incomplete");
}

// The first word is kept, so a later failure cannot hide the cause.
void JsonPathReader::set_error(const char* word) {
  if (error_ == nullptr) error_ = word;
}

bool JsonPathReader::fail(const char* word) {
  set_error(word);
  return false;
}

void JsonPathReader::truncate_path(size_t length) {
  if (length > path_length_) return;
  path_length_ = length;
  path_[length] = '\0';
}

// Goes back to the array's own path before adding the number, so "a/0" becomes "a/1" and not
// "a/0/1".
void JsonPathReader::reappend_index() {
  if (depth_ == 0) return;
  const JsonPathFrame& frame = frames_[depth_ - 1];
  truncate_path(frame.path_length);
  append_index(frame.index);
}

// The first segment gets no slash before it. A path that is too long is cut at kMaxPath without an
// error, and path_ needs one more byte for the terminator.
void JsonPathReader::append_path(const char* segment, size_t length) {
  if (path_length_ > 0 && path_length_ < kMaxPath) path_[path_length_++] = '/';
  for (size_t i = 0; i < length && path_length_ < kMaxPath; ++i) path_[path_length_++] = segment[i];
  path_[path_length_] = '\0';
}

void JsonPathReader::append_index(uint32_t index) {
  // Ten digits hold the largest 32-bit index, 4294967295. They come out lowest first, 120 as 0, 2,
  // 1, and are turned round below; do-while makes index 0 give one digit.
  char digits[10];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  char segment[10];
  for (size_t i = 0; i < n; ++i) segment[i] = digits[n - 1 - i];
  append_path(segment, n);
}

bool JsonPathReader::put_char(char c) {
  if (error_ != nullptr) return false;
  switch (mode_) {
    case Mode::Between:
      return on_between(c);
    case Mode::String:
      return on_string(static_cast<unsigned char>(c));
    case Mode::Escape:
      return on_escape(c);
    case Mode::Unicode:
      return on_unicode(c);
    case Mode::Literal:
      return on_literal(c);
  }
  return fail("invalid_json");
}

bool JsonPathReader::on_between(char c) {
  if (is_white_space(c)) return true;
  return on_structural(c);
}

bool JsonPathReader::on_structural(char c) {
  switch (state_) {
    case State::ExpectValue:
      return begin_value(c);
    case State::ArrayStart:
      // An end bracket is accepted only straight after the opening one. After a comma the state is
      // ExpectValue or ExpectKey, so "[1,]" and "{"a":1,}" are refused.
      return c == ']' ? close_container() : begin_value(c);
    case State::ObjectStart:
      if (c == '}') return close_container();
      return c == '"' ? begin_string(true) : fail("invalid_json");
    case State::ExpectKey:
      return c == '"' ? begin_string(true) : fail("invalid_json");
    case State::ExpectColon: {
      if (c != ':') return fail("invalid_json");
      // Cutting back to the object's path removes the previous member's name before this one is
      // added.
      truncate_path(frames_[depth_ - 1].path_length);
      append_path(member_, member_length_);
      state_ = State::ExpectValue;
      return true;
    }
    case State::AfterValue: {
      // This state is entered only while a container is open, so depth_ is at least 1 here.
      JsonPathFrame& frame = frames_[depth_ - 1];
      if (c == ',') {
        if (frame.is_array) {
          ++frame.index;
          reappend_index();
          state_ = State::ExpectValue;
        } else {
          state_ = State::ExpectKey;
        }
        return true;
      }
      if ((c == ']' && frame.is_array) || (c == '}' && !frame.is_array)) return close_container();
      return fail("invalid_json");
    }
    case State::Done:
      return fail("invalid_json");
  }
  return fail("invalid_json");
}

bool JsonPathReader::begin_value(char c) {
  if (c == '"') return begin_string(false);
  if (c == '-' || is_digit(c) || c == 't' || c == 'f' || c == 'n') {
    mode_ = Mode::Literal;
    // The first character is kept already, as on_literal() sees only those after it.
    value_[0] = c;
    value_[1] = '\0';
    value_length_ = 1;
    return true;
  }
  if (c == '[') return open_container(true);
  if (c == '{') return open_container(false);
  return fail("invalid_json");
}

bool JsonPathReader::begin_string(bool is_key) {
  in_key_ = is_key;
  if (is_key) {
    member_length_ = 0;
    member_[0] = '\0';
  } else {
    value_length_ = 0;
    value_[0] = '\0';
  }
  mode_ = Mode::String;
  high_surrogate_ = 0;
  return true;
}

bool JsonPathReader::open_container(bool is_array) {
  if (depth_ == kMaxDepth) return fail("too_deep");
  // The path length is saved before the index is added; closing and the next index both rely on it
  // being the container's own path.
  frames_[depth_++] = {is_array, 0, static_cast<uint16_t>(path_length_)};
  if (is_array) {
    append_index(0);
    state_ = State::ArrayStart;
  } else {
    state_ = State::ObjectStart;
  }
  return true;
}

bool JsonPathReader::close_container() {
  // After the pop the top frame is the parent, and its path is restored. Closing the outermost
  // container ends the document, after which only white space is accepted.
  --depth_;
  if (depth_ == 0) {
    state_ = State::Done;
    truncate_path(0);
  } else {
    truncate_path(frames_[depth_ - 1].path_length);
    state_ = State::AfterValue;
  }
  return true;
}

void JsonPathReader::end_value() {
  if (depth_ > 0) {
    truncate_path(frames_[depth_ - 1].path_length);
    state_ = State::AfterValue;
  } else {
    state_ = State::Done;
    truncate_path(0);
  }
}

void JsonPathReader::emit_value() {
  // Both buffers are reused for the next value, so a callback must copy text it wants to keep.
  if (callback_ != nullptr) callback_(user_, path_, value_, *this);
}

bool JsonPathReader::on_string(unsigned char c) {
  if (c == '\\') {
    mode_ = Mode::Escape;
    return true;
  }
  if (c == '"') {
    mode_ = Mode::Between;
    if (in_key_) {
      state_ = State::ExpectColon;
    } else {
      // The value is reported first because end_value() cuts the path that belongs to it.
      emit_value();
      end_value();
    }
    return true;
  }
  // Raw control characters must be escaped in a JSON string. The unsigned type matters: as signed
  // characters, UTF-8 bytes from 0x80 up would be negative and refused here as well.
  if (c < 0x20) return fail("invalid_json");
  high_surrogate_ = 0;
  if (in_key_) {
    // A name that is too long is cut, not refused, and is matched in its shortened form.
    if (member_length_ < kMaxMember) {
      member_[member_length_++] = static_cast<char>(c);
      member_[member_length_] = '\0';
    }
  } else {
    store_value_byte(c);
  }
  return true;
}

// A value ends on a whole character: a sequence that does not fit closes
// the value, and the rest of the string is dropped.
void JsonPathReader::store_value_byte(unsigned char c) {
  if (value_length_ >= kMaxValue) return;
  // The lead byte tells how long the sequence is; continuation bytes count as 1, since their room
  // was checked with the lead byte. With two bytes free, a three-byte character is not begun.
  const size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (value_length_ + needed > kMaxValue) {
    // The length is set to full only to shut out further bytes; the terminator stays after the
    // last whole character, so value_length_ is then no longer the length of the text.
    value_length_ = kMaxValue;
    return;
  }
  value_[value_length_++] = static_cast<char>(c);
  value_[value_length_] = '\0';
}

// Writes the whole character or none of it, into the name or the value, whichever string is being
// read.
void JsonPathReader::append_utf8(uint32_t code_point) {
  char bytes[4];
  const size_t n = utf8_encode(code_point, bytes);
  char* target = in_key_ ? member_ : value_;
  size_t& length = in_key_ ? member_length_ : value_length_;
  const size_t limit = in_key_ ? kMaxMember : kMaxValue;
  if (length + n > limit) return;
  std::memcpy(target + length, bytes, n);
  length += n;
  target[length] = '\0';
}

bool JsonPathReader::on_escape(char c) {
  // Set first because most escapes are a single character; only 'u' changes the mode again.
  mode_ = Mode::String;
  char plain = 0;
  switch (c) {
    case '"':
      plain = '"';
      break;
    case '/':
      plain = '/';
      break;
    case '\\':
      plain = '\\';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u':
      mode_ = Mode::Unicode;
      unicode_value_ = 0;
      unicode_digits_ = 0;
      return true;
    default:
      return fail("invalid_json");
  }
  high_surrogate_ = 0;
  append_utf8(static_cast<unsigned char>(plain));
  return true;
}

bool JsonPathReader::on_unicode(char c) {
  const int digit = hex_digit(c);
  if (digit < 0) return fail("invalid_json");
  // Four hex digits build one 16-bit unit: 00e9 runs through 0, 0, 14 and 233.
  unicode_value_ = unicode_value_ * 16 + static_cast<uint32_t>(digit);
  if (++unicode_digits_ < 4) return true;
  mode_ = Mode::String;
  place_code_unit(unicode_value_);
  return true;
}

void JsonPathReader::place_code_unit(uint32_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_surrogate_ = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    // Characters above 0xFFFF are escaped as two units, each giving ten bits. D83D and DE00 give
    // 0x10000 + 0x3D * 1024 + 0x200 = 0x1F600. A second half without a first becomes the
    // replacement character.
    append_utf8(high_surrogate_ != 0 ? 0x10000 + (high_surrogate_ - 0xD800) * 1024 + (unit - 0xDC00)
                                     : kReplacementCharacter);
    high_surrogate_ = 0;
    return;
  }
  if (high_surrogate_ != 0) append_utf8(kReplacementCharacter);
  high_surrogate_ = 0;
  append_utf8(unit);
}

bool JsonPathReader::on_literal(char c) {
  if (is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
    // Unlike a string, a literal that is too long is an error, because a number cut short would be
    // a different number.
    if (value_length_ >= kMaxToken) return fail("invalid_json");
    value_[value_length_++] = c;
    value_[value_length_] = '\0';
    return true;
  }
  if (!is_literal_token(value_)) return fail("invalid_json");
  mode_ = Mode::Between;
  emit_value();
  end_value();
  // The character that ended the token has its own meaning and must still be handled: in "[12]"
  // the bracket ends the number and then closes the array. end_value() has to come first, so that
  // the state is AfterValue by then.
  return on_between(c);
}

}  // namespace vormelind
