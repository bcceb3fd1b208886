// How fast the path-tracking reader takes a large Deezer answer, and that
// it allocates nothing while doing so (the "allocations" counter).
#include "music/json_path_reader.h"

#include <benchmark/benchmark.h>

#include <string>

#include "tests/allocation_counter.h"

namespace {

using quillop_testing::g_allocations;
using quillop_testing::g_counting;

// A search answer of many entries with long texts and escapes, about 500 kB.
std::string search_answer() {
  std::string body = "{\"data\":[";
  for (int i = 0; i < 900; ++i) {
    if (i > 0) body += ',';
    body +=
        "{\"id\":" + std::to_string(3000000 + i) +
        ",\"readable\":true,\"title\":\"Track \\u00e9\\ud83d\\ude00 " + std::string(150, 'x') +
        "\",\"duration\":215,\"rank\":512345,\"artist\":{\"id\":" + std::to_string(27 + i) +
        ",\"name\":\"Echo\\/Vale\",\"picture\":\"https://e-cdns-images.dzcdn.net/images/artist/" +
        std::string(32, 'a') +
        "/56x56-000000-80-0-0.jpg\"},\"album\":{\"id\":" + std::to_string(302127 + i) +
        ",\"title\":\"Discovery\",\"cover\":\"https://api.deezer.com/album/302127/"
        "image\"},\"type\":\"track\"}";
  }
  body += "],\"total\":900,\"next\":\"https://api.deezer.com/search?q=x&index=25\"}";
  return body;
}

void count_values(void* user, const char*, const char*, vormelind::JsonPathReader&) {
  ++*static_cast<uint64_t*>(user);
}

void BM_FeedSearchAnswer(benchmark::State& state) {
  const std::string body = search_answer();
  vormelind::JsonPathReader reader;
  uint64_t values = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    reader.reset(count_values, &values);
    g_allocations = 0;
    g_counting = true;
    // Pieces of 2048 bytes, as the transport hands them over.
    for (size_t at = 0; at < body.size(); at += 2048) {
      reader.feed(body.data() + at, std::min<size_t>(2048, body.size() - at));
    }
    const bool complete = reader.finish();
    g_counting = false;
    allocations += g_allocations;
    benchmark::DoNotOptimize(complete);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_FeedSearchAnswer);

}  // namespace
