/*
 * Runs render_sound_file with a sound name, with text to speak and with bad arguments, then looks
 * at the return code, the printed message and the file left on disk. The tests expect 0 for a
 * written file, 2 for a request that makes no sense and 1 for a file that cannot be written. Each
 * test works in its own temporary folder, which the fixture makes before the test and removes
 * after it.
 */
#include "tools/sound_render/sound_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "character/sound/sound_export.h"
#include "character/sound/sound_recipe.h"

namespace vormelind {
namespace {

// A file that cannot be opened gives an empty string, so two missing files would compare equal;
// callers check first that both were written.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RenderSoundFile : public ::testing::Test {
 protected:
  // Members are initialised before the constructor body runs, so dir is already set here although
  // it is declared further down.
  RenderSoundFile() { std::filesystem::create_directories(dir); }
  ~RenderSoundFile() override { std::filesystem::remove_all(dir); }

  // One folder per test: ctest runs the tests of this fixture in parallel.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("quillop_export_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
       "_" + std::to_string(::getpid()));
  // Must stay below dir, because members are initialised in the order of their declaration.
  const std::string path = (dir / "out.wav").string();
};

TEST_F(RenderSoundFile, SoundWinsOverText) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(render_sound_file("bleep", "Hallo", nullptr, "happy", 100, path.c_str()), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(out.rfind("wrote " + path + ": 0.520 s, 1 notes, peak ", 0), 0u) << out;
  EXPECT_NE(out.find(" dBFS, clipped 0\n"), std::string::npos) << out;
  SoundClip bleep;
  sound_recipe(SoundId::Bleep, bleep);
  // A plain PCM WAV file has a 44-byte header, then two bytes for each 16-bit mono sample.
  EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * render_clip(bleep, 100).samples.size());
}

TEST_F(RenderSoundFile, SpeaksAsTheCharacter) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(render_sound_file(nullptr, "Guten Morgen!", "tavik", nullptr, 60, path.c_str()), 0);
  const std::string unknown_path = (dir / "unknown.wav").string();
  ASSERT_EQ(render_sound_file(nullptr, "Guten Morgen!", "nobody", "awake", 60, unknown_path.c_str()), 0);
  ::testing::internal::GetCapturedStdout();
  // An unknown character speaks as the first built-in one.
  EXPECT_EQ(read_bytes(path), read_bytes(unknown_path));
  // 44 + 6400 bytes, so more than 3200 samples must follow the header; a file with only a header
  // would fail.
  EXPECT_GT(std::filesystem::file_size(path), 44u + 2 * 16 * 200);
}

TEST_F(RenderSoundFile, Refusals) {
  struct Case {
    const char* sound;
    const char* text;
    const char* mood;
    const char* message;
  } const cases[] = {
      {"moo", "Hallo", nullptr,
       "sound: unknown sound 'moo' (chirp, happy, alert, timer_done, yawn, huff, giggle, startle, saved)\n"},
      {"none", nullptr, nullptr,
       "sound: unknown sound 'none' (chirp, happy, alert, timer_done, yawn, huff, giggle, startle, saved)\n"},
      {nullptr, "Hallo", "grumpy", "sound: unknown mood 'grumpy'\n"},
      {nullptr, "?! ...", nullptr, "sound: nothing to say in '?! ...'\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    // The path is writable here, so the 2 comes from the arguments alone. The first case also
    // gives text to speak, which must not stand in for the unknown sound.
    EXPECT_EQ(render_sound_file(c.sound, c.text, nullptr, c.mood, 100, path.c_str()), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  const std::string bad = (dir / "missing" / "out.wav").string();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render_sound_file("chirp", nullptr, nullptr, nullptr, 100, bad.c_str()), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sound: could not write " + bad + "\n");
}

}  // namespace
}  // namespace vormelind
