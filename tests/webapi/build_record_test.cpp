/*
 * Checks a small JSON text store that maps a key to an id and a build. Putting returns true only
 * when the text has to change and then writes the new text to the output; getting returns the
 * build if the stored id matches. The output of one put serves as the input of the next.
 */
#include "webapi/build_record.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(BuildRecord, PutReplacesOnlyWhatChanged) {
  std::string store;
  ASSERT_TRUE(put_build_record("", "ota_0", "fw-1", "b1", store));
  EXPECT_EQ(store, R"({"ota_0":{"id":"fw-1","build":"b1"}})");

  // The marker shows that a put without a change leaves the output alone, so callers must look at
  // it only after true.
  std::string again = "untouched";
  EXPECT_FALSE(put_build_record(store, "ota_0", "fw-1", "b1", again));
  EXPECT_EQ(again, "untouched");

  std::string next;
  ASSERT_TRUE(put_build_record(store, "ota_0", "fw-1", "b2", next));
  EXPECT_EQ(next, R"({"ota_0":{"id":"fw-1","build":"b2"}})");
  ASSERT_TRUE(put_build_record(next, "ota_1", "fw-0", "", store));
  EXPECT_EQ(store, R"({"ota_0":{"id":"fw-1","build":"b2"},"ota_1":{"id":"fw-0","build":""}})");

  // A missing build equals the empty one; a text that is no object is an empty store.
  EXPECT_FALSE(put_build_record(R"({"k":{"id":"i"}})", "k", "i", "", again));
  ASSERT_TRUE(put_build_record("[1]", "k", "i", "b", next));
  EXPECT_EQ(next, R"({"k":{"id":"i","build":"b"}})");
  // An empty key or id is refused.
  EXPECT_FALSE(put_build_record("", "", "i", "b", again));
  EXPECT_FALSE(put_build_record("", "k", "", "b", again));
  EXPECT_EQ(again, "untouched");
}

// A wrong id, a build that isn't text, an entry that isn't an object and an unreadable store all
// give the empty text.
TEST(BuildRecord, GetNeedsTheSameId) {
  const std::string store = R"({"ota_0":{"id":"fw-1","build":"b1"},"odd":{"id":"x","build":7},)"
                            R"("flat":"fw-1"})";
  EXPECT_EQ(get_build_record(store, "ota_0", "fw-1"), "b1");
  EXPECT_EQ(get_build_record(store, "ota_0", "fw-2"), "");
  EXPECT_EQ(get_build_record(store, "odd", "x"), "");
  EXPECT_EQ(get_build_record(store, "flat", "fw-1"), "");
  EXPECT_EQ(get_build_record(store, "ota_1", "fw-1"), "");
  EXPECT_EQ(get_build_record(store, "", "fw-1"), "");
  EXPECT_EQ(get_build_record("nope", "ota_0", "fw-1"), "");
}

}  // namespace
}  // namespace vormelind
