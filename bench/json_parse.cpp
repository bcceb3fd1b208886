// Parse speed of the JSON layer for flat objects of growing size: the rate
// must stay about the same from 64 KB to 4 MB (time linear in the members).
#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"

namespace {

// {"member0000000":"value-0",...} up to the given size; each member ~30 bytes.
std::string flat_object(size_t bytes) {
  std::string text = "{";
  for (size_t i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ',';
    text += "\"member" + std::to_string(1000000 + i) + "\":\"value-" + std::to_string(i) + "\"";
  }
  text += '}';
  return text;
}

void BM_ParseFlatObject(benchmark::State& state) {
  const std::string text = flat_object(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    vormelind::Json document;
    if (vormelind::json_parse(text, document) != vormelind::JsonError::None) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_ParseFlatObject)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
