// A fuzz target as a plain program: runs LLVMFuzzerTestOneInput over every
// file of the folders (or the files) it is given, built with the normal
// compiler and the test build's sanitizers, so that a target that no longer
// builds or that fails on its seeds fails the test run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool read_file(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Each input in a buffer of exactly its size, as libFuzzer hands it over, so
// that the address sanitizer sees a read one byte past the end.
void run_one(const std::vector<char>& bytes) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

// Files in name order, so that a failure is found again at the same place.
std::vector<fs::path> inputs_of(const fs::path& path) {
  std::vector<fs::path> files;
  if (!fs::is_directory(path)) {
    files.push_back(path);
    return files;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER_OR_FILE...\n", argv[0]);
    return 2;
  }
  run_one({});
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& file : inputs_of(argv[i])) {
      std::vector<char> bytes;
      if (!read_file(file, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      // Named before it runs: a crash ends the program without a word of ours.
      std::fprintf(stderr, "%s\n", file.c_str());
      run_one(bytes);
      ++count;
    }
  }
  // A folder that lost its seeds would otherwise pass on the empty input alone.
  if (count == 0) {
    std::fprintf(stderr, "no seed files\n");
    return 1;
  }
  std::printf("%zu inputs\n", count);
  return 0;
}
