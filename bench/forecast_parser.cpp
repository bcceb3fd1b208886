// How long reading a full MET Norway answer takes, and how many allocations
// the filter saves against reading the whole document.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"
#include "tests/allocation_counter.h"
#include "tests/weather_calendar/forecast_fixtures.h"
#include "weather_calendar/forecast_parser.h"

namespace {

using quillop_testing::g_allocations;
using quillop_testing::g_counting;

// A compact answer as MET sends it: 90 entries, hourly first, ~9 days.
const std::string& full_answer() {
  static const std::string text = vormelind::json_write(vormelind::testing::forecast_answer(90));
  return text;
}

template <typename Parse>
void run(benchmark::State& state, Parse parse) {
  const std::string& text = full_answer();
  uint64_t allocations = 0;
  for (auto _ : state) {
    g_allocations = 0;
    g_counting = true;
    parse(text);
    g_counting = false;
    allocations += g_allocations;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["answer_bytes"] = static_cast<double>(text.size());
}

void BM_ParseForecast(benchmark::State& state) {
  run(state, [](const std::string& text) {
    vormelind::WeatherForecast forecast;
    benchmark::DoNotOptimize(vormelind::parse_forecast(text.data(), text.size(), forecast, nullptr));
  });
}
BENCHMARK(BM_ParseForecast);

// The same answer read whole, for comparison.
void BM_ParseWholeDocument(benchmark::State& state) {
  run(state, [](const std::string& text) {
    vormelind::Json document;
    benchmark::DoNotOptimize(vormelind::json_parse(text, document));
  });
}
BENCHMARK(BM_ParseWholeDocument);

}  // namespace
