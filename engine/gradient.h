// Gradient: the engine's colour gradient: colour keys and alpha keys over 0..1 and a mode (keys
// blended, or each key held up to its time). Evaluate clamps the time to 0..1; before the first
// key it gives the first key's value, after the last the last one's; without keys, white and
// opaque.
//
// Plain values; any thread.
#pragma once

#include <vector>

#include "engine/color.h"

namespace engine {

struct GradientColorKey {
  Color color;  // alpha not read
  float time = 0;
};

struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
};

enum class GradientMode { Blend = 0, Fixed = 1 };

class Gradient {
 public:
  std::vector<GradientColorKey> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;
  GradientMode mode = GradientMode::Blend;

  void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    colorKeys = std::move(colors);
    alphaKeys = std::move(alphas);
  }

  Color Evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    Color c{1, 1, 1, 1};
    if (!colorKeys.empty()) {
      const Color rgb = Sample<GradientColorKey, Color>(
          colorKeys, t, [](const GradientColorKey& k) { return k.color; },
          [](Color a, Color b, float f) {
            return Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 0};
          });
      c.r = rgb.r, c.g = rgb.g, c.b = rgb.b;
    }
    if (!alphaKeys.empty())
      c.a = Sample<GradientAlphaKey, float>(
          alphaKeys, t, [](const GradientAlphaKey& k) { return k.alpha; },
          [](float a, float b, float f) { return a + (b - a) * f; });
    return c;
  }

 private:
  template <class K, class V, class Get, class Lerp>
  V Sample(const std::vector<K>& keys, float t, Get get, Lerp lerp) const {
    std::size_t first = 0, last = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (keys[i].time < keys[first].time) first = i;
      if (keys[i].time >= keys[last].time) last = i;
    }
    if (t <= keys[first].time) return get(keys[first]);
    if (t >= keys[last].time) return get(keys[last]);
    // The keys around t: the latest at or before it and the earliest after it.
    const K* lo = &keys[first];
    const K* hi = &keys[last];
    for (const K& k : keys) {
      if (k.time <= t && k.time >= lo->time) lo = &k;
      if (k.time > t && k.time < hi->time) hi = &k;
    }
    if (mode == GradientMode::Fixed) return get(lo->time == t ? *lo : *hi);
    const float span = hi->time - lo->time;
    return lerp(get(*lo), get(*hi), span > 0 ? (t - lo->time) / span : 0);
  }
};

}  // namespace engine
