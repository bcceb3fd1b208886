#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "home_assistant/string_pool.h"

namespace vormelind {

// Digests Home Assistant's GET /api/states answer (one array of entity
// objects, megabytes on a large installation) one byte at a time, with a
// fixed state record and no document tree. Only the entity id and the
// attributes "friendly_name" and "unit_of_measurement" are kept, in a pool.
//
// reset, finish and the pool belong to the main thread; write and feed run
// on the transport's worker thread while the main thread leaves the reader
// alone. The first error word stays until the next reset.
class HaStatesReader {
 public:
  static constexpr size_t kMaxDepth = 32;
  static constexpr size_t kBufferBytes = 160;
  static constexpr size_t kIdBytes = 96;
  static constexpr size_t kNameBytes = 48;
  static constexpr size_t kUnitBytes = 16;

  // Frees the pool and starts over. A min_free_heap of 0 turns the memory
  // check off.
  void reset(uint64_t max_entities, uint64_t min_free_heap);
  // One piece of input; false on the first byte that fails.
  bool write(const char* data, size_t length);
  // write, refused at once once an error word is set.
  bool feed(const char* data, size_t length);
  // Sorts the pool when the top-level array closed; else "incomplete".
  bool finish();

  StringPool& pool() { return pool_; }
  const StringPool& pool() const { return pool_; }
  uint64_t count() const { return count_; }
  uint64_t bytes_read() const { return bytes_read_; }
  uint64_t lowest_free_heap() const { return lowest_free_heap_; }
  const char* error() const { return error_; }  // null when none

 private:
  enum class State : uint8_t {
    ExpectValue,
    ExpectValueOrEnd,
    ExpectKey,
    ExpectKeyOrEnd,
    ExpectColon,
    AfterValue,
    Done
  };
  enum class Mode : uint8_t { Between, InString, Escape, Unicode, Literal };
  enum EntityKey : uint8_t { kOtherKey, kEntityIdKey, kAttributesKey, kNameKey, kUnitKey };

  bool step(uint8_t byte);
  bool structural(uint8_t byte);
  bool start_value(uint8_t byte);
  bool start_key(uint8_t byte);
  bool open_container(bool is_object);
  bool close_container(bool is_object);
  bool end_string();
  void end_key();
  void end_value_string();
  bool escape(uint8_t byte);
  bool unicode_digit(uint8_t byte);
  void take_code_unit(uint32_t unit);
  void emit(uint32_t code_point);
  void append(uint8_t byte);
  bool innermost_is_object() const;
  bool fail(const char* word);

  StringPool pool_;
  uint64_t max_entities_ = 0;
  uint64_t min_free_heap_ = 0;
  uint64_t count_ = 0;
  uint64_t bytes_read_ = 0;
  uint64_t lowest_free_heap_ = UINT64_MAX;
  const char* error_ = nullptr;
  State state_ = State::ExpectValue;
  Mode mode_ = Mode::Between;
  uint8_t depth_ = 0;
  uint32_t object_bits_ = 0;  // bit n: level n+1 is an object
  bool is_key_ = false;
  bool capture_ = false;
  bool overflow_ = false;
  char buf_[kBufferBytes + 1] = {};
  size_t len_ = 0;
  uint32_t unicode_acc_ = 0;
  uint8_t hex_digits_ = 0;
  uint32_t pending_high_ = 0;
  uint8_t entity_key_ = kOtherKey;
  uint8_t attribute_key_ = kOtherKey;
  bool in_attributes_ = false;
  char id_[kIdBytes + 1] = {};
  char name_[kNameBytes + 1] = {};
  char unit_[kUnitBytes + 1] = {};
};

// Reads a whole states answer already in memory. On success the sorted pool
// replaces `out` and `count` gets the number of valid entities; on failure
// `out` is untouched and `error` gets the reader's word ("incomplete" when
// the array did not close, "invalid_json" when no word was set).
bool parse_states_buffer(const char* data, size_t length, uint64_t max_entities, StringPool& out,
                         std::string* error, uint64_t* count);

}  // namespace vormelind
