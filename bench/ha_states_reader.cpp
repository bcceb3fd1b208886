// Memory and speed of reading a Home Assistant states list of 1..16 MB:
// the streaming reader in 2048-byte pieces against a whole nlohmann
// document of the same text. "peak_bytes" is the most memory held beyond
// the input text at any point of one read.
#include "home_assistant/ha_states_reader.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/json.h"

namespace {

std::atomic<size_t> g_live_bytes{0};
std::atomic<size_t> g_peak_bytes{0};

void note_peak() {
  size_t live = g_live_bytes.load(std::memory_order_relaxed);
  size_t peak = g_peak_bytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
  }
}

void reset_peak() { g_peak_bytes.store(g_live_bytes.load()); }

constexpr size_t kMegabyte = 1024 * 1024;
constexpr size_t kPieceBytes = 2048;

// A realistic mix: sensors with units, lights with attribute lists.
constexpr const char* kLightAttributes =
    R"("supported_color_modes":["color_temp","hs"],"color_mode":"color_temp",)"
    R"("brightness":180,"hs_color":[27.9,56.8],"rgb_color":[255,176,110],)"
    R"("effect_list":["none","colorloop","random"],"supported_features":44,)";
constexpr const char* kSensorAttributes =
    R"("state_class":"measurement","unit_of_measurement":"\u00b0C",)"
    R"("device_class":"temperature",)";
constexpr const char* kEntityTail =
    R"(,"last_changed":"2026-12-14T08:12:31.402981+00:00",)"
    R"("last_updated":"2026-12-14T08:12:31.402981+00:00",)"
    R"("context":{"id":"01HZX8K3M2Q4R7T9V1W3Y5Z7A9","parent_id":null,"user_id":null}})";

std::string states_document(size_t bytes) {
  std::string text = "[";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ",";
    const std::string n = std::to_string(i);
    if (i % 3 == 0) {
      text += R"({"entity_id":"light.room_)" + n + R"(","state":"on","attributes":{)";
      text += kLightAttributes;
      text += R"("friendly_name":"Room light )" + n + "\"}";
    } else {
      text += R"({"entity_id":"sensor.probe_)" + n;
      text += R"(_temperature","state":"21.4","attributes":{)";
      text += kSensorAttributes;
      text += R"("friendly_name":"Probe )" + n + " temperature\"}";
    }
    text += kEntityTail;
  }
  return text + "]";
}

void BM_StreamingReader(benchmark::State& state) {
  const std::string text = states_document(static_cast<size_t>(state.range(0)) * kMegabyte);
  size_t peak = 0;
  for (auto _ : state) {
    vormelind::HaStatesReader reader;
    reset_peak();
    const size_t base = g_live_bytes.load();
    reader.reset(3000, 0);
    size_t pool_peak = 0;
    for (size_t at = 0; at < text.size(); at += kPieceBytes) {
      reader.feed(text.data() + at, std::min(kPieceBytes, text.size() - at));
      pool_peak = std::max(pool_peak, reader.pool().bytes_held());
    }
    if (!reader.finish()) state.SkipWithError(reader.error());
    peak = std::max(peak, pool_peak + g_peak_bytes.load() - base);
    benchmark::DoNotOptimize(reader.count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_WholeDocument(benchmark::State& state) {
  const std::string text = states_document(static_cast<size_t>(state.range(0)) * kMegabyte);
  size_t peak = 0;
  for (auto _ : state) {
    reset_peak();
    const size_t base = g_live_bytes.load();
    {
      vormelind::Json document;
      if (vormelind::json_parse(text, document, 32) != vormelind::JsonError::None) {
        state.SkipWithError("parse failed");
      }
      benchmark::DoNotOptimize(document.size());
    }
    peak = std::max(peak, g_peak_bytes.load() - base);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(BM_StreamingReader)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDocument)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// Every operator new of the program is counted, so the document's memory is
// seen as it grows; the pool comes from the C heap and is counted by its size.
void* operator new(size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  g_live_bytes.fetch_add(malloc_usable_size(pointer), std::memory_order_relaxed);
  note_peak();
  return pointer;
}

// The replacement new allocates with malloc, so free is its match; g++
// cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  g_live_bytes.fetch_sub(malloc_usable_size(pointer), std::memory_order_relaxed);
  std::free(pointer);
}

#pragma GCC diagnostic pop

void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }
