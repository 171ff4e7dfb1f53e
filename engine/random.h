// Random: the engine's random numbers (one generator for the process, seeded from the clock at
// start; InitState makes the sequence repeatable, as tests need).
//
// Main thread only.
#pragma once

namespace engine {

class Random {
 public:
  static void InitState(unsigned seed);
  // An integer from minInclusive up to but excluding maxExclusive; minInclusive when the range is
  // empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float from minInclusive to maxInclusive, both included (the bounds may come in any order).
  static float Range(float minInclusive, float maxInclusive);
};

}  // namespace engine
