// The tray icon's private folder as every start writes it (57 sizes x 3
// pictures and index.theme), side by side with writing the same pictures
// the way stored documents are written (stored PNG, each file synced and
// renamed, its folder synced), the way the folder was written before.
// Both are written in every iteration, one after the other and each first
// every other time, so the machine's load falls on both alike; the time is the folder's, the
// counters give both times, their ratio and both folders' bytes.
// Arg 0: a folder on a disk ($TMPDIR, else /tmp; where the runtime folder
// falls back to without XDG_RUNTIME_DIR), 1: on tmpfs ($XDG_RUNTIME_DIR,
// else /dev/shm).
#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/tray/tray_icon_theme.h"
#include "desktop/tray/tray_pictures.h"
#include "platform/png_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik;
using Clock = std::chrono::steady_clock;

bool on_tmpfs(const std::string& folder) {
  struct statfs info {};
  return ::statfs(folder.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

std::string place_folder(int64_t place) {
  const char* name = place == 0 ? "TMPDIR" : "XDG_RUNTIME_DIR";
  const char* set = std::getenv(name);
  if (set != nullptr && set[0] == '/') return set;
  return place == 0 ? "/tmp" : "/dev/shm";
}

std::string size_folder(int32_t side) {
  return std::to_string(side) + "x" + std::to_string(side) + "/apps";
}

// The same files, each written as a stored document is.
bool write_as_documents(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  const fs::path root = folder / "hicolor";
  fs::create_directory(root);
  std::ofstream(root / "index.theme") << "[Icon Theme]\n";
  for (int32_t side = kThemeSmallestSide; side <= kThemeLargestSide; ++side) {
    const fs::path sized = root / size_folder(side);
    fs::create_directories(sized);
    for (int32_t icon_id : {2, 3, 4}) {
      GlyphImage picture = tray_picture(icon_id, side);
      const std::string file = (sized / (tray_icon_name(icon_id) + ".png")).string();
      if (!sim::write_png_argb8888_file(file, picture.pixels, picture.width, picture.height)) {
        return false;
      }
    }
  }
  return true;
}

uintmax_t folder_bytes(const fs::path& folder) {
  uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_TrayIconFolder(benchmark::State& state) {
  const std::string base = place_folder(state.range(0));
  if (on_tmpfs(base) != (state.range(0) == 1)) {
    state.SkipWithError((base + (state.range(0) == 0 ? " is not on a disk; set TMPDIR"
                                                     : " is not on tmpfs; set XDG_RUNTIME_DIR"))
                            .c_str());
    return;
  }
  const fs::path work = fs::path(base) / ("quillop-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path before_folder = work / "before";
  const fs::path after_folder = work / "tray-icons";
  double before_ms = 0;
  double after_ms = 0;
  uintmax_t before_bytes = 0;
  uintmax_t after_bytes = 0;
  TrayIconTheme theme;
  bool before_first = true;
  for (auto _ : state) {
    // Each goes first every other time: a disk still busy with what the
    // one before wrote slows whichever follows.
    Clock::time_point t[4];
    bool written = true;
    for (int turn = 0; turn < 2; ++turn) {
      t[turn * 2] = Clock::now();
      if ((turn == 0) == before_first) {
        written = write_as_documents(before_folder) && written;
      } else {
        written = theme.create(after_folder.string()) && written;
      }
      t[turn * 2 + 1] = Clock::now();
    }
    if (!written) {
      state.SkipWithError("a folder could not be written");
      break;
    }
    const double first_ms = ms_between(t[0], t[1]);
    const double second_ms = ms_between(t[2], t[3]);
    before_ms += before_first ? first_ms : second_ms;
    const double this_after_ms = before_first ? second_ms : first_ms;
    after_ms += this_after_ms;
    state.SetIterationTime(this_after_ms / 1000.0);
    before_first = !before_first;
    before_bytes = folder_bytes(before_folder);
    after_bytes = folder_bytes(after_folder);
  }
  theme.remove();
  fs::remove_all(work);
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["before_ms"] = before_ms / n;
  state.counters["after_ms"] = after_ms / n;
  state.counters["ratio"] = after_ms > 0 ? before_ms / after_ms : 0;
  state.counters["before_kB"] = static_cast<double>(before_bytes) / 1000.0;
  state.counters["after_kB"] = static_cast<double>(after_bytes) / 1000.0;
}
BENCHMARK(BM_TrayIconFolder)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
