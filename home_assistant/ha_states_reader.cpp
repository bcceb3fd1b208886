/*
 * Parses a JSON array byte by byte with two nested state machines: mode_ tells which kind of token
 * the current byte belongs to, state_ what the structure allows next. step sends each byte on by
 * mode, and structural opens, closes and separates the containers. Strings are collected in buf_
 * only where capture_ is set, then end_key and end_value_string turn them into the current
 * entity's fields. Closing a level 2 object puts that entity in the pool. The order of calls is
 * reset, then write or feed for each piece, then finish, and only then is the pool sorted.
 */
#include "home_assistant/ha_states_reader.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "core/big_alloc.h"
#include "core/entity_ids.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Which letters make a literal is not checked: "tru" and "1.2.3" pass.
bool is_literal_byte(uint8_t byte) {
  return is_digit(byte) || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         byte == '+' || byte == '-' || byte == '.';
}

void copy_text(std::string_view text, char* target) {
  std::memcpy(target, text.data(), text.size());
  target[text.size()] = '\0';
}

}  // namespace

void HaStatesReader::reset(uint64_t max_entities, uint64_t min_free_heap) {
  *this = HaStatesReader();  // the old pool's memory goes back here
  // Set after the assignment above, which puts every member back to its default.
  max_entities_ = max_entities;
  min_free_heap_ = min_free_heap;
}

bool HaStatesReader::write(const char* data, size_t length) {
  // Measured once for each piece, before its bytes are parsed, so the pool may still grow within a
  // piece. With the check off, lowest_free_heap_ keeps its starting maximum.
  if (min_free_heap_ != 0) {
    const uint64_t heap = free_heap();
    if (heap < lowest_free_heap_) lowest_free_heap_ = heap;
    if (heap < min_free_heap_) return fail("low_memory");
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) {
    if (!step(bytes[i])) return false;
  }
  // Counts whole pieces only: a piece that fails midway adds nothing.
  bytes_read_ += length;
  return true;
}

bool HaStatesReader::feed(const char* data, size_t length) {
  return error_ == nullptr && write(data, length);
}

bool HaStatesReader::finish() {
  if (error_ != nullptr) return false;
  // Only the outermost ']' leads to Done, so an answer that was cut off ends here even if every
  // byte of it was valid.
  if (state_ != State::Done) return fail("incomplete");
  pool_.sort_by_id();
  return true;
}

// Keeps the first word, so later failures can't hide the cause. It returns false so that callers
// can fail and return in one statement.
bool HaStatesReader::fail(const char* word) {
  if (error_ == nullptr) error_ = word;
  return false;
}

bool HaStatesReader::step(uint8_t byte) {
  switch (mode_) {
    case Mode::Between: return is_blank(byte) || structural(byte);
    case Mode::Literal:
      if (is_literal_byte(byte)) return true;
      // A literal never stands at depth 0: there only '[' is accepted.
      mode_ = Mode::Between;
      state_ = State::AfterValue;
      // The byte that ends a literal has its own meaning and must be handled now: in "[12]" the
      // ']' ends the number and also closes the array.
      return is_blank(byte) || structural(byte);
    case Mode::InString:
      if (pending_high_ != 0 && byte != '\\') {
        emit(kReplacementCharacter);
        pending_high_ = 0;
      }
      if (byte == '"') {
        mode_ = Mode::Between;
        return end_string();
      }
      if (byte == '\\') {
        mode_ = Mode::Escape;
      } else {
        append(byte);
      }
      return true;
    case Mode::Escape: return escape(byte);
    case Mode::Unicode: return unicode_digit(byte);
  }
  return fail("invalid_json");
}

bool HaStatesReader::structural(uint8_t byte) {
  switch (state_) {
    case State::Done: return true;  // text after the array does no harm
    case State::ExpectColon:
      if (byte != ':') return fail("invalid_json");
      state_ = State::ExpectValue;
      return true;
    case State::AfterValue:
      if (byte == ',') {
        // Neither of these states accepts a closing bracket, which is how a comma before '}' or
        // ']' gets refused.
        state_ = innermost_is_object() ? State::ExpectKey : State::ExpectValue;
        return true;
      }
      if (byte == '}' || byte == ']') return close_container(byte == '}');
      return fail("invalid_json");
    case State::ExpectValue:
    case State::ExpectValueOrEnd: return start_value(byte);
    case State::ExpectKey:
    case State::ExpectKeyOrEnd: return start_key(byte);
  }
  return fail("invalid_json");
}

bool HaStatesReader::start_value(uint8_t byte) {
  // The top level must be an array. An answer that starts with '{' gives "no_list" rather than
  // "invalid_json", so the two cases can be told apart.
  if (depth_ == 0) return byte == '[' ? open_container(false) : fail("no_list");
  switch (byte) {
    case ']':
      if (state_ != State::ExpectValueOrEnd) return fail("invalid_json");  // no trailing commas
      return close_container(false);
    case '"': {
      const bool level2_object = (object_bits_ & 0x2) != 0;
      is_key_ = false;
      len_ = 0;
      overflow_ = false;
      mode_ = Mode::InString;
      // Strings count only as the entity's own id at level 2 or as a direct member of its
      // attributes at level 3. A "friendly_name" nested deeper is parsed but not stored.
      capture_ = (depth_ == 2 && entity_key_ == kEntityIdKey && level2_object) ||
                 (depth_ == 3 && in_attributes_ &&
                  (attribute_key_ == kNameKey || attribute_key_ == kUnitKey));
      return true;
    }
    case '[': return open_container(false);
    case '{': return open_container(true);
    case '-':
    case 'f':
    case 'n':
    case 't': mode_ = Mode::Literal; return true;
    default:
      if (!is_digit(byte)) return fail("invalid_json");
      mode_ = Mode::Literal;
      return true;
  }
}

bool HaStatesReader::start_key(uint8_t byte) {
  if (byte == '}') {
    // An object may close here only straight after its '{'; after a comma a key must follow.
    if (state_ != State::ExpectKeyOrEnd) return fail("invalid_json");
    return close_container(true);
  }
  if (byte != '"') return fail("invalid_json");
  is_key_ = true;
  len_ = 0;
  overflow_ = false;
  mode_ = Mode::InString;
  // Keys are stored only at the levels where end_key compares them. Elsewhere they pass through
  // without touching buf_.
  capture_ = depth_ == 2 || (depth_ == 3 && in_attributes_);
  return true;
}

// Level 1 uses bit 0, so the level at depth_ is found at bit depth_ - 1.
bool HaStatesReader::innermost_is_object() const {
  return depth_ > 0 && (object_bits_ & (1u << (depth_ - 1))) != 0;
}

bool HaStatesReader::open_container(bool is_object) {
  // The limit of 32 matches the 32 bits of object_bits_: a deeper level would have no bit and
  // would shift past the width of the type.
  if (depth_ == kMaxDepth) return fail("too_deep");
  ++depth_;
  const uint32_t bit = 1u << (depth_ - 1);
  // An array has to clear its bit, because an earlier object at the same depth may have left it
  // set.
  object_bits_ = is_object ? (object_bits_ | bit) : (object_bits_ & ~bit);
  if (depth_ == 2) {  // a new entity
    // Clears the previous entity's texts, so one without a name or unit doesn't inherit them.
    id_[0] = name_[0] = unit_[0] = '\0';
    entity_key_ = kOtherKey;
    in_attributes_ = false;
  } else if (depth_ == 3) {
    // True only for an object that is the value of "attributes" in a level 2 object; an array
    // under that key doesn't count.
    in_attributes_ = is_object && (object_bits_ & 0x2) != 0 && entity_key_ == kAttributesKey;
    attribute_key_ = kOtherKey;
  }
  state_ = is_object ? State::ExpectKeyOrEnd : State::ExpectValueOrEnd;
  return true;
}

bool HaStatesReader::close_container(bool is_object) {
  if (depth_ == 0 || innermost_is_object() != is_object) return fail("invalid_json");
  if (depth_ == 3) in_attributes_ = false;
  // The entity is judged when its object closes, so its keys may come in any order. A missing or
  // invalid id drops it without an error.
  if (depth_ == 2 && is_object && is_valid_entity_id(id_)) {
    // Counted even when the pool is full: with a limit of 2 and three valid entities, count_ is 3
    // and the pool holds 2.
    ++count_;
    // Document order up to the limit; sorted only at the finish.
    if (pool_.size() < max_entities_) pool_.append(id_, name_, unit_);
  }
  // Lowered last, since the checks above need the depth of the level being closed.
  --depth_;
  state_ = depth_ == 0 ? State::Done : State::AfterValue;
  return true;
}

bool HaStatesReader::end_string() {
  buf_[len_] = '\0';
  if (is_key_) {
    end_key();
    state_ = State::ExpectColon;
  } else {
    if (capture_) end_value_string();
    state_ = State::AfterValue;
  }
  capture_ = false;
  return true;
}

// Remembers which key the next value belongs to. A key that was not captured or did not fit
// becomes kOtherKey, so its value is skipped.
void HaStatesReader::end_key() {
  const std::string_view key(buf_, len_);
  const bool usable = capture_ && !overflow_;
  if (depth_ == 2) {
    entity_key_ = !usable               ? kOtherKey
                  : key == "entity_id"  ? kEntityIdKey
                  : key == "attributes" ? kAttributesKey
                                        : kOtherKey;
  } else if (depth_ == 3) {
    attribute_key_ = !usable                        ? kOtherKey
                     : key == "friendly_name"       ? kNameKey
                     : key == "unit_of_measurement" ? kUnitKey
                                                    : kOtherKey;
  }
}

void HaStatesReader::end_value_string() {
  const std::string_view text(buf_);  // an escaped NUL ends the text
  if (depth_ == 2) {
    // An id is dropped rather than shortened, because a cut id could name another entity: 96 bytes
    // are kept, 97 are not.
    if (overflow_ || text.size() > kIdBytes) {
      id_[0] = '\0';  // the entity is skipped at its end
    } else {
      copy_text(text, id_);
    }
  } else if (attribute_key_ == kNameKey) {
    // A long name is shortened, not dropped. A character cut short where buf_ ends, at byte 160,
    // lies far beyond the 48 bytes kept here.
    copy_text(text.substr(0, cut_utf8_length(text, kNameBytes)), name_);
  } else if (attribute_key_ == kUnitKey) {
    copy_text(text.substr(0, cut_utf8_length(text, kUnitBytes)), unit_);
  }
}

bool HaStatesReader::escape(uint8_t byte) {
  // pending_high_ stays as it is, since this escape may bring the second half of the pair.
  if (byte == 'u') {
    mode_ = Mode::Unicode;
    unicode_acc_ = 0;
    hex_digits_ = 0;
    return true;
  }
  if (pending_high_ != 0) {
    emit(kReplacementCharacter);
    pending_high_ = 0;
  }
  uint8_t mapped = 0;
  switch (byte) {
    case '"':
    case '/':
    case '\\': mapped = byte; break;
    case 'b': mapped = 0x08; break;
    case 'f': mapped = 0x0C; break;
    case 'n': mapped = 0x0A; break;
    case 'r': mapped = 0x0D; break;
    case 't': mapped = 0x09; break;
    default: return fail("invalid_json");
  }
  mode_ = Mode::InString;
  append(mapped);
  return true;
}

bool HaStatesReader::unicode_digit(uint8_t byte) {
  const int value = hex_digit(static_cast<char>(byte));
  if (value < 0) return fail("invalid_json");
  unicode_acc_ = unicode_acc_ * 16 + static_cast<uint32_t>(value);
  // The fourth digit completes the unit: "00e9" builds up 0, 0, 0xE, 0xE9.
  if (++hex_digits_ < 4) return true;
  mode_ = Mode::InString;
  take_code_unit(unicode_acc_);
  return true;
}

void HaStatesReader::take_code_unit(uint32_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // Two high halves in a row: the first is given up and the second waits for its partner.
    if (pending_high_ != 0) emit(kReplacementCharacter);
    pending_high_ = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    emit(pending_high_ != 0 ? 0x10000 + (pending_high_ - 0xD800) * 0x400 + (unit - 0xDC00)
                            : kReplacementCharacter);
    pending_high_ = 0;
    return;
  }
  if (pending_high_ != 0) emit(kReplacementCharacter);
  pending_high_ = 0;
  emit(unit);
}

// Writes UTF-8, six bits to each trailing byte: 0xE9 becomes 0xC3 0xA9.
void HaStatesReader::emit(uint32_t code_point) {
  if (code_point < 0x80) {
    append(static_cast<uint8_t>(code_point));
  } else if (code_point < 0x800) {
    append(static_cast<uint8_t>(0xC0 | (code_point >> 6)));
    append(static_cast<uint8_t>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    append(static_cast<uint8_t>(0xE0 | (code_point >> 12)));
    append(static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F)));
    append(static_cast<uint8_t>(0x80 | (code_point & 0x3F)));
  } else {
    append(static_cast<uint8_t>(0xF0 | (code_point >> 18)));
    append(static_cast<uint8_t>(0x80 | ((code_point >> 12) & 0x3F)));
    append(static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F)));
    append(static_cast<uint8_t>(0x80 | (code_point & 0x3F)));
  }
}

void HaStatesReader::append(uint8_t byte) {
  if (!capture_) return;
  // buf_ is one byte longer than kBufferBytes, which leaves room for the NUL that end_string
  // writes.
  if (len_ < kBufferBytes) {
    buf_[len_++] = static_cast<char>(byte);
  } else {
    overflow_ = true;  // a character may be cut short here
  }
}

bool parse_states_buffer(const char* data, size_t length, uint64_t max_entities, StringPool& out,
                         std::string* error, uint64_t* count) {
  HaStatesReader reader;
  // A minimum of 0 turns the heap check off, so the result depends on the input alone.
  reader.reset(max_entities, 0);
  if (reader.write(data, length) && reader.finish()) {
    out = std::move(reader.pool());
    if (count != nullptr) *count = reader.count();
    return true;
  }
  if (error != nullptr) *error = reader.error() != nullptr ? reader.error() : "invalid_json";
  return false;
}

}  // namespace vormelind
