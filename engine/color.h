// Color: a colour of four float channels (0..1 for ordinary colours; blends may leave the range),
// and its conversion to the 8-bit colour of UI vertices: each channel clamped to 0..1, times 255,
// rounded to the nearest integer with halves to the even neighbour.
//
// Plain values; any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/texture.h"

namespace engine {

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color&, const Color&) = default;

  static Color FromColor32(Color32 c) {
    return {static_cast<float>(c.r) / 255, static_cast<float>(c.g) / 255,
            static_cast<float>(c.b) / 255, static_cast<float>(c.a) / 255};
  }
  static std::uint8_t Channel8(float v) {
    // The rounding of the default floating-point mode: to nearest, halves to even.
    return static_cast<std::uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  }
  Color32 ToColor32() const { return {Channel8(r), Channel8(g), Channel8(b), Channel8(a)}; }
};

}  // namespace engine
