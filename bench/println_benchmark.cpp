// The print-line operation's own cost, against the conversions it stands on.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "allocation_count.hpp"
#include "platform/print.hpp"
#include "text_form.hpp"

namespace {

// Takes every line whole and without error, so a timing covers forming the line and the virtual
// call but no system call.
class DiscardStream final : public platform::OutputStream {
 public:
  platform::WriteResult write(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {bytes.size(), {}};
  }
};

// Finite doubles from all bit patterns, the same on every run.
const std::vector<double>& random_doubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(20261215);
    std::vector<double> v;
    while (v.size() < 4096) {
      // Random bits spread the values over the whole exponent range, so most need exponent
      // notation and many digits. Infinities and NaNs, whose exponent bits are all ones, are
      // dropped, about one draw in 2048.
      const double d = std::bit_cast<double>(random());
      if (std::isfinite(d)) {
        v.push_back(d);
      }
    }
    return v;
  }();
  return values;
}

// Reports the allocations made since `before`, per iteration.
void report_allocations(benchmark::State& state, std::int64_t before) {
  state.counters["allocs/op"] = benchmark::Counter(
      static_cast<double>(allocations_so_far() - before), benchmark::Counter::kAvgIterations);
}

// Runs `body` over the random doubles in turn.
template <typename Body>
void over_random_doubles(benchmark::State& state, Body body) {
  // Fetched before the count is read: the first call builds the vector, and its allocations would
  // otherwise be charged to the benchmark.
  const std::vector<double>& values = random_doubles();
  std::size_t i = 0;
  const std::int64_t before = allocations_so_far();
  for (auto _ : state) {
    body(values[i]);
    i = (i + 1) % values.size();
  }
  report_allocations(state, before);
}

// The program's own line: fifteen, held as T.
template <typename T>
void println_fifteen(benchmark::State& state) {
  DiscardStream out;
  const std::int64_t before = allocations_so_far();
  for (auto _ : state) {
    T value = 15;
    // Hides the constant from the optimiser, which could otherwise work out the text of 15 ahead
    // of the loop.
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(platform::println(out, {value}));
  }
  report_allocations(state, before);
}
BENCHMARK(println_fifteen<std::int64_t>);
// 15.0 is a whole number below a million, so it is written by the integer path and never reaches
// Dragonbox; the random doubles measure that.
BENCHMARK(println_fifteen<double>);

void println_random_double(benchmark::State& state) {
  DiscardStream out;
  over_random_doubles(
      state, [&](double value) { benchmark::DoNotOptimize(platform::println(out, {value})); });
}
BENCHMARK(println_random_double);

void text_form_random_double(benchmark::State& state) {
  char buffer[platform::detail::max_text_size];
  over_random_doubles(state, [&](double value) {
    benchmark::DoNotOptimize(platform::detail::write_text(buffer, value));
    // Makes the compiler treat the buffer as read, so the stores of the digits are kept.
    benchmark::ClobberMemory();
  });
}
BENCHMARK(text_form_random_double);

void to_chars_random_double(benchmark::State& state) {
  char buffer[32];
  over_random_doubles(state, [&](double value) {
    benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(to_chars_random_double);

void snprintf_random_double(benchmark::State& state) {
  char buffer[32];
  over_random_doubles(state, [&](double value) {
    // 17 significant digits read back as the same double but are not always the fewest: 0.1
    // becomes 0.10000000000000001.
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.17g", value));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(snprintf_random_double);

}  // namespace

BENCHMARK_MAIN();
