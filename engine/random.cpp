#include "engine/random.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

namespace engine {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}

}  // namespace

void Random::InitState(unsigned seed) { Generator().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The span may exceed int's range; draw it in 64 bits.
  std::uniform_int_distribution<std::int64_t> d(minInclusive,
                                                static_cast<std::int64_t>(maxExclusive) - 1);
  return static_cast<int>(d(Generator()));
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
  if (maxInclusive == minInclusive) return minInclusive;
  std::uniform_real_distribution<float> d(minInclusive,
                                          std::nextafter(maxInclusive, maxInclusive + 1.0f));
  float v = d(Generator());
  return v > maxInclusive ? maxInclusive : v;
}

}  // namespace engine
