#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// How the enumerations' word tables are read; for the *_words.cpp files only.
namespace vormelind {

template <size_t N>
const char* word_at(const char* const (&words)[N], uint32_t index, const char* other) {
  return index < N ? words[index] : other;
}

// Linear scan in value order; the first exact match wins.
template <typename E, size_t N>
bool parse_word(const char* const (&words)[N], const char* word, E* out, size_t first = 0) {
  if (word == nullptr) return false;
  for (size_t i = first; i < N; ++i) {
    if (std::strcmp(words[i], word) == 0) {
      if (out != nullptr) *out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// For enumerations whose values are not 0..N-1: compare with each value's name.
template <typename E, size_t N>
bool parse_by_values(const E (&values)[N], const char* (*name)(E), const char* word, E* out) {
  if (word == nullptr) return false;
  for (E v : values) {
    if (std::strcmp(name(v), word) == 0) {
      if (out != nullptr) *out = v;
      return true;
    }
  }
  return false;
}

template <typename E>
uint32_t idx(E v) { return static_cast<uint32_t>(v); }

}  // namespace vormelind
