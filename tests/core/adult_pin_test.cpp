/*
 * Covers the PIN form, the salted hash and the check that joins them. verify_pin refuses a PIN of
 * the wrong form and accepts another only if hashing it with the record's salt gives the stored
 * hash. The records are therefore built with adult_pin_hash itself, and a fixed digest holds that
 * function in place.
 */
#include "core/adult_pin.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "core/sha256.h"

namespace vormelind {
namespace {

// The settings' adult block is the record the check runs on.
AdultSection section(std::string pin_hash, std::string pin_salt) {
  AdultSection adult;
  adult.pin_hash = std::move(pin_hash);
  adult.pin_salt = std::move(pin_salt);
  return adult;
}

TEST(AdultPin, PinForm) {
  for (const char* pin : {"0000", "1234", "12345678"}) EXPECT_TRUE(is_valid_pin(pin)) << pin;
  // Four to eight ASCII digits pass; the last entry holds full-width digits, which are multi-byte
  // in UTF-8.
  for (const char* pin : {"", "123", "123456789", "12a4", " 1234", "1234 ", "-123", "１２３４"}) {
    EXPECT_FALSE(is_valid_pin(pin)) << pin;
  }
}

TEST(AdultPin, HashIsSha256OfSaltedText) {
  // A changed text layout would make hashes already stored fail, so one result is written out in
  // full.
  EXPECT_EQ(adult_pin_hash("0123456789abcdef", "1234"),
            "1ef82d8939450d3198de2a7cec4f690251da02afb3a03814b32c5085de3dcb8a");
  EXPECT_EQ(adult_pin_hash("s", "9999"), sha256_hex("adult:s:9999"));
}

TEST(AdultPin, VerifyAgreesWithTheHash) {
  AdultSection adult = section(adult_pin_hash("a1b2c3d4e5f60718", "4711"), "a1b2c3d4e5f60718");
  EXPECT_TRUE(verify_pin(adult, "4711"));
  EXPECT_FALSE(verify_pin(adult, "4712"));
  EXPECT_FALSE(verify_pin(adult, "47110"));
  EXPECT_FALSE(verify_pin(adult, ""));

  AdultSection other_salt = adult;
  other_salt.pin_salt = "a1b2c3d4e5f60719";
  EXPECT_FALSE(verify_pin(other_salt, "4711"));

  AdultSection cleared = adult;
  cleared.pin_hash.clear();
  EXPECT_FALSE(verify_pin(cleared, "4711"));
}

TEST(AdultPin, InvalidPinIsRefusedEvenWhenItsHashIsStored) {
  // A nine-digit PIN never reaches the comparison, whatever is stored.
  AdultSection adult = section(adult_pin_hash("s", "123456789"), "s");
  EXPECT_FALSE(verify_pin(adult, "123456789"));
  // Four characters is an allowed length, so here the letter alone causes the refusal.
  AdultSection lettered = section(adult_pin_hash("s", "12a4"), "s");
  EXPECT_FALSE(verify_pin(lettered, "12a4"));
}

}  // namespace
}  // namespace vormelind
