/*
 * The tests run storage_write, storage_read, storage_remove and storage_path against a real folder
 * on disk. The fixture gives each test a fresh directory under /tmp and points the shared data_dir
 * option at a "data" folder inside it, which it does not create. A test that plants files before
 * the first write must therefore make that folder itself. Files are inspected directly through
 * their paths, beside the storage calls, so both the returned results and what is left on disk are
 * checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "core/platform_services.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

class Storage : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/quillop-storage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ + "/data";
    saved_dir_ = sim_options().data_dir;
    sim_options().data_dir = folder_;
  }
  void TearDown() override {
    // The option outlives the fixture, so the old folder goes back before the temporary tree is
    // deleted.
    sim_options().data_dir = saved_dir_;
    fs::remove_all(root_);
  }
  static unsigned mode_of(const std::string& path) {
    // A path that cannot be examined gives 0, which matches none of the expected modes. The mask
    // drops the file type and keeps the permission bits together with setuid, setgid and sticky.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  std::string root_;
  std::string folder_;
  std::string saved_dir_;
};

TEST_F(Storage, WriteThenReadGivesSameBytesPrivately) {
  // The length is given because the text holds a zero byte after its first 14 bytes; without it
  // the string would end there. The CRLF pairs and the 0xff byte show up text conversion.
  const std::string content("{\r\n  \"a\": 1\r\n}\0tail\xff", 20);
  ASSERT_TRUE(storage_write("settings", content));
  // Starting from a non-empty string shows that a read replaces the content and does not append to
  // it.
  std::string read_back = "old";
  ASSERT_TRUE(storage_read("settings", read_back));
  EXPECT_EQ(read_back, content);
  EXPECT_FALSE(fs::exists(file("settings.json.neu")));
  EXPECT_EQ(mode_of(file("settings.json")), 0600u);
  EXPECT_EQ(mode_of(folder_), 0700u);
  EXPECT_EQ(storage_path("settings"), folder_ + "/settings.json");
}

TEST_F(Storage, SecondWriteReplacesTheDocument) {
  // The second text is much shorter, so writing over the first without truncating would leave 4995
  // stray characters.
  ASSERT_TRUE(storage_write("journal", std::string(5000, 'x')));
  ASSERT_TRUE(storage_write("journal", "short"));
  std::string read_back;
  ASSERT_TRUE(storage_read("journal", read_back));
  EXPECT_EQ(read_back, "short");
}

TEST_F(Storage, LeftoverSiblingDoesNotWidenTheMode) {
  fs::create_directory(folder_);
  std::ofstream(file("desktop.json.neu")) << "partial";
  // The mode is set explicitly because the one the stream creates depends on the umask. If a write
  // reused this sibling with its mode, the document would end up as 0644 and not 0600.
  chmod(file("desktop.json.neu").c_str(), 0644);
  ASSERT_TRUE(storage_write("desktop", "{}"));
  EXPECT_EQ(mode_of(file("desktop.json")), 0600u);
}

TEST_F(Storage, RefusedKeysNeverTouchTheDisk) {
  // The last key has 33 characters, one more than the 32-character key accepted at the end of the
  // test.
  const char* keys[] = {"", "A", "Settings", "../x", "a/b", ".hidden", "a.b", "a b",
                        "x\n", "abcdefghijklmnopqrstuvwxyz0123456"};
  for (const char* key : keys) {
    std::string out = "unchanged";
    EXPECT_FALSE(storage_write(key, "data")) << key;
    EXPECT_FALSE(storage_read(key, out)) << key;
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(storage_remove(key)) << key;
    EXPECT_EQ(storage_path(key), "") << key;
  }
  // The fixture leaves the folder uncreated, so its absence shows that a key is refused before any
  // folder is made.
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_FALSE(fs::exists(root_ + "/x.json"));
  ASSERT_TRUE(storage_write("abcdefghijklmnopqrstuvwxyz_-0123", "32 bytes"));
}

TEST_F(Storage, ReadOfMissingFolderOrEmptyFile) {
  std::string out = "unchanged";
  EXPECT_FALSE(storage_read("never", out));
  EXPECT_EQ(out, "unchanged");
  // This makes the data folder too, and puts a directory where the document would be.
  fs::create_directories(file("folder.json"));
  EXPECT_FALSE(storage_read("folder", out));
  EXPECT_EQ(out, "unchanged");
  ASSERT_TRUE(storage_write("empty", ""));
  // An empty document is a successful read that clears the output, unlike a missing one, which
  // leaves it alone.
  EXPECT_TRUE(storage_read("empty", out));
  EXPECT_EQ(out, "");
}

TEST_F(Storage, FailedWriteKeepsTheOldDocument) {
  ASSERT_TRUE(storage_write("settings", "old"));
  fs::create_directory(file("settings.json.neu"));  // the sibling cannot be opened
  EXPECT_FALSE(storage_write("settings", "new"));
  std::string out;
  ASSERT_TRUE(storage_read("settings", out));
  EXPECT_EQ(out, "old");
}

// Someone who can write to the data folder plants links and FIFOs: nothing
// is followed, nothing blocks, and the document still gets written.
TEST_F(Storage, PlantedLinksAndFifosAreNeitherFollowedNorWaitedFor) {
  fs::create_directory(folder_);
  std::ofstream(root_ + "/elsewhere") << "not a document";
  fs::create_symlink(root_ + "/elsewhere", file("settings.json"));
  // Opening a FIFO for reading normally waits for a writer, and opening one for writing waits for
  // a reader. With no peer here, a plain open of either name would hang the test.
  ASSERT_EQ(mkfifo(file("journal.json").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(file("journal.json.neu").c_str(), 0600), 0);
  std::string out = "unchanged";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(storage_read("settings", out));
  EXPECT_FALSE(storage_read("journal", out));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "storage: settings.json is not a plain file, not read\n"
            "storage: journal.json is not a plain file, not read\n");
  EXPECT_EQ(out, "unchanged");

  ASSERT_TRUE(storage_write("journal", "{\"days\":[]}"));
  ASSERT_TRUE(storage_read("journal", out));
  EXPECT_EQ(out, "{\"days\":[]}");
  ASSERT_TRUE(storage_write("settings", "{}"));
  // is_symlink looks at the name itself, so this shows that the write replaced the link; the check
  // below shows that its target kept its text.
  EXPECT_FALSE(fs::is_symlink(file("settings.json")));
  std::ifstream elsewhere(root_ + "/elsewhere");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(elsewhere), {}), "not a document");
}

TEST_F(Storage, HugeDocumentsAreNeitherReadNorWritten) {
  // This is 4194304 bytes, the largest size accepted; one more byte is refused.
  const std::string limit(4u * 1024 * 1024, ' ');
  ASSERT_TRUE(storage_write("journal", limit));
  std::string out;
  ASSERT_TRUE(storage_read("journal", out));
  EXPECT_EQ(out.size(), limit.size());
  EXPECT_FALSE(storage_write("journal", limit + " "));
  // The refused write left the file at the limit, so appending one byte directly makes it 4194305
  // bytes long, just enough for the read to refuse it.
  std::ofstream(file("journal.json"), std::ios::app) << ' ';
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(storage_read("journal", out));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "storage: journal.json is larger than 4194304 bytes, not read\n");
}

TEST_F(Storage, OnlyOneFolderLevelIsCreated) {
  // Both the folder and its parent are absent, so a write would have to create two levels.
  sim_options().data_dir = root_ + "/missing/data";
  EXPECT_FALSE(storage_write("settings", "x"));
  EXPECT_FALSE(fs::exists(root_ + "/missing"));
}

TEST_F(Storage, RemoveDeletesOnce) {
  ASSERT_TRUE(storage_write("journal", "x"));
  EXPECT_TRUE(storage_remove("journal"));
  EXPECT_FALSE(fs::exists(file("journal.json")));
  EXPECT_FALSE(storage_remove("journal"));
}

}  // namespace
}  // namespace sim
