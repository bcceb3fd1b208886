/*
 * Compares base64url encoding with known vectors, including the - and _ that replace + and /.
 */
#include "core/base64url.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(Base64url, Rfc4648VectorsWithoutPadding) {
  struct Case {
    std::string bytes;
    const char* encoded;
  };
  // Missing low bits are filled with zeros: F0 FF splits into 111100, 001111 and 1111(00), so 60,
  // 15, 60, written 8P8.
  const Case cases[] = {
      {"", ""},          {"f", "Zg"},           {"fo", "Zm8"},
      {"foo", "Zm9v"},   {"foob", "Zm9vYg"},    {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      {"\xf0\xff", "8P8"}, {"\xfb", "-w"},      {"\xfb\xff\xbf", "-_-_"},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const Case& c : cases) EXPECT_EQ(base64url_encode(c.bytes), c.encoded);
}

}  // namespace
}  // namespace vormelind
