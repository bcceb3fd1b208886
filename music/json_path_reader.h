#pragma once

#include <cstddef>
#include <cstdint>

namespace vormelind {

class JsonPathReader;

// Called once per scalar value with its path ("data/0/artist/name") and its
// text: strings decoded to UTF-8, numbers and literals as written.
using JsonPathCallback = void (*)(void* user, const char* path, const char* value,
                                  JsonPathReader& reader);

struct JsonPathFrame {
  bool is_array;
  uint32_t index;        // current element of an array
  uint16_t path_length;  // the container's own path
};

// A streaming JSON reader with fixed memory: fed a document in pieces of
// any size, one call per byte, it never allocates and never builds a tree.
// Long names, values and paths are cut instead of failing, so short fields
// of a long answer can still be read. One thread at a time.
class JsonPathReader {
 public:
  static constexpr size_t kMaxDepth = 12;
  static constexpr size_t kMaxPath = 408;
  static constexpr size_t kMaxValue = 120;
  static constexpr size_t kMaxMember = 32;
  static constexpr size_t kMaxToken = 32;

  JsonPathReader() { reset(nullptr, nullptr); }

  // Clears everything but the callback and its user pointer, which it sets.
  void reset(JsonPathCallback callback, void* user);
  // False once the document is invalid ("invalid_json", "too_deep").
  bool put_char(char c);
  // False at once after an error; stops at the first refused byte.
  bool feed(const char* data, size_t length);
  // True only for one complete document; otherwise records "incomplete".
  bool finish();
  // The first error word, or null.
  const char* error() const { return error_; }

  void set_error(const char* word);
  void truncate_path(size_t length);
  // The path of the innermost container with its current index appended.
  void reappend_index();

 private:
  enum class State : uint8_t {
    ExpectValue,
    ArrayStart,
    ExpectKey,
    ObjectStart,
    ExpectColon,
    AfterValue,
    Done
  };
  enum class Mode : uint8_t { Between, String, Escape, Unicode, Literal };

  bool fail(const char* word);
  bool on_between(char c);
  bool on_string(unsigned char c);
  bool on_escape(char c);
  bool on_unicode(char c);
  bool on_literal(char c);
  bool on_structural(char c);
  bool begin_value(char c);
  bool begin_string(bool is_key);
  bool open_container(bool is_array);
  bool close_container();
  void end_value();
  void emit_value();
  void append_path(const char* segment, size_t length);
  void append_index(uint32_t index);
  void store_value_byte(unsigned char c);
  void append_utf8(uint32_t code_point);
  void place_code_unit(uint32_t unit);

  JsonPathCallback callback_ = nullptr;
  void* user_ = nullptr;
  JsonPathFrame frames_[kMaxDepth] = {};
  size_t depth_ = 0;
  State state_ = State::ExpectValue;
  Mode mode_ = Mode::Between;
  bool in_key_ = false;
  char path_[kMaxPath + 1] = {};
  size_t path_length_ = 0;
  char value_[kMaxValue + 1] = {};
  size_t value_length_ = 0;
  char member_[kMaxMember + 1] = {};
  size_t member_length_ = 0;
  uint32_t unicode_value_ = 0;
  uint8_t unicode_digits_ = 0;
  uint32_t high_surrogate_ = 0;
  const char* error_ = nullptr;
};

}  // namespace vormelind
