// Chip amounts: ChipConverter.ConvertTo of 64-bit amounts beside snprintf("%.2f") of the same
// value plus its unit letter, and ConvertFrom of compact and full texts beside strtod of the same
// texts, in the same run. Budget: each at most twice its reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "widgets/numbers/chip_converter.h"

namespace {

// Amounts from thousands to the largest, spread over every unit.
const std::vector<std::int64_t>& Amounts() {
  static const std::vector<std::int64_t> amounts = [] {
    std::vector<std::int64_t> v;
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 1024; ++i) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      const int digits = 4 + i % 16;  // 4 to 19 digits
      std::uint64_t limit = 1;
      for (int d = 0; d < digits - 1; ++d) limit *= 10;
      v.push_back(static_cast<std::int64_t>(limit + (x >> 1) % (limit * 9 - 1)));
    }
    return v;
  }();
  return amounts;
}

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (std::int64_t a : Amounts())
      t.push_back(t.size() % 2 ? widgets::ChipConverter::ConvertTo(a, 3)
                               : widgets::ChipConverter::ConvertToWithComma(a));
    return t;
  }();
  return texts;
}

void BM_ChipConverterConvertTo(benchmark::State& state) {
  const auto& amounts = Amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string s = widgets::ChipConverter::ConvertTo(amounts[i++ & 1023], 3);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_ChipConverterConvertTo);

// The reference: the same amount scaled to its unit, printed with two decimals, then the letter.
void BM_SnprintfWithUnit(benchmark::State& state) {
  const auto& amounts = Amounts();
  static const char kUnits[] = "KMBTQ";
  std::size_t i = 0;
  for (auto _ : state) {
    const std::int64_t a = amounts[i++ & 1023];
    double v = static_cast<double>(a) / 1000;
    int unit = 0;
    while (v >= 1000 && unit < 4) {
      v /= 1000;
      ++unit;
    }
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s(buf, static_cast<std::size_t>(n));
    s.push_back(kUnits[unit]);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_SnprintfWithUnit);

void BM_ChipConverterConvertFrom(benchmark::State& state) {
  const auto& texts = Texts();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = widgets::ChipConverter::ConvertFrom(texts[i++ & 1023]);
    benchmark::DoNotOptimize(r.ok());
  }
}
BENCHMARK(BM_ChipConverterConvertFrom);

void BM_Strtod(benchmark::State& state) {
  const auto& texts = Texts();
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = nullptr;
    double d = std::strtod(texts[i++ & 1023].c_str(), &end);
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(end);
  }
}
BENCHMARK(BM_Strtod);

}  // namespace
