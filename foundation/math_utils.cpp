#include "foundation/math_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "foundation/path_utility.h"

namespace foundation {

engine::Vector3 MathUtils::RadianToVector3(float radian) {
  return {std::cos(radian), 0, std::sin(radian)};
}

float MathUtils::Vector3ToAngle(engine::Vector3 v) {
  float a = std::atan2(v.z, v.x);
  if (v.z < 0) a += 6.2831855f;
  return a;
}

bool MathUtils::IfAngleChanged(float newAngle, float oldAngle) {
  return std::fabs(newAngle - oldAngle) >= 0.01f;
}

float MathUtils::GetAngle(engine::Vector3 dir1, engine::Vector3 dir2) {
  const engine::Quaternion a = engine::Quaternion::LookRotation(dir1);
  const engine::Quaternion b = engine::Quaternion::LookRotation(dir2);
  const float dot = std::fabs(engine::Quaternion::Dot(a, b));
  if (dot > 0.999999f) return 0;
  return 2.0f * std::acos(std::min(dot, 1.0f)) * 57.29578f;
}

float MathUtils::ComputePosHeight(engine::Vector3 pos) {
  // Without an engine there is no scene to stand on.
  if (!engine::Engine::CurrentOrNull()) return pos.y;
  // A layer the project has not named takes no part (rather than standing for layer 31).
  int mask = 0;
  for (int layer : {LayerUtility::ObjectLayer(), LayerUtility::PointToObjectLayer(),
                    LayerUtility::TerrainLayer()})
    if (layer >= 0 && layer < 32) mask |= static_cast<int>(1u << layer);
  const std::vector<engine::RaycastHit> hits =
      engine::Physics::RaycastAll({pos.x, 1000, pos.z}, engine::Vector3{0, -1, 0}, 2000, mask);
  if (hits.empty()) return pos.y;
  float height = 0;
  for (const engine::RaycastHit& hit : hits) height = std::max(height, hit.point.y);
  return height + 0.01f;
}

engine::Vector3 MathUtils::Vector3Rotato(engine::Vector3 pos, float angle) {
  const float r = std::sqrt(pos.x * pos.x + pos.z * pos.z);
  const float a = std::atan2(pos.z, pos.x) + angle;
  return {r * std::cos(a), pos.y, r * std::sin(a)};
}

float MathUtils::Length(float x, float z) { return std::sqrt(x * x + z * z); }
float MathUtils::GetMax(float a, float b, float c, float d) { return std::max({a, b, c, d}); }
float MathUtils::GetMin(float a, float b, float c, float d) { return std::min({a, b, c, d}); }

bool MathUtils::Vector3Equal(engine::Vector3 src, engine::Vector3 dest) {
  return std::fabs(src.x - dest.x) <= 0.001f && std::fabs(src.y - dest.y) <= 0.001f &&
         std::fabs(src.z - dest.z) <= 0.001f;
}

bool MathUtils::Vector3EqualRejectY(engine::Vector3 src, engine::Vector3 dest) {
  return std::fabs(src.x - dest.x) <= 0.001f && std::fabs(src.z - dest.z) <= 0.001f;
}

bool MathUtils::floatEqual(float src, float dest) {
  return std::fabs(src - dest) <= FLOAT_THRESHHOLD;
}

bool MathUtils::IsXZEqual(engine::Vector3 pos1, engine::Vector3 pos2) {
  const float dx = pos1.x - pos2.x, dz = pos1.z - pos2.z;
  return dx * dx + dz * dz < 0.0001f;
}

bool MathUtils::IsLessThen(engine::Vector3 pos1, engine::Vector3 pos2, float dis2) {
  const float dx = pos1.x - pos2.x, dz = pos1.z - pos2.z;
  return dx * dx + dz * dz <= dis2;
}

engine::Vector3 MathUtils::GetVector3ByString(std::string_view str, engine::Vector3 defaultValue) {
  if (str.empty()) return defaultValue;
  float* out[3] = {&defaultValue.x, &defaultValue.y, &defaultValue.z};
  std::size_t start = 0;
  for (int part = 0; part < 3 && start <= str.size(); ++part) {
    std::size_t end = str.find(':', start);
    if (end == std::string_view::npos) end = str.size();
    std::string_view piece = str.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    float v = 0;
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (!piece.empty() && ec == std::errc() && ptr == piece.data() + piece.size()) *out[part] = v;
    if (end == str.size()) break;
    start = end + 1;
  }
  return defaultValue;
}

float MathUtils::GetDistance(engine::Vector3 pos1, engine::Vector3 pos2) {
  return Length(pos1.x - pos2.x, pos1.z - pos2.z);
}

float MathUtils::GetDistanceProx(engine::Vector3 pos1, engine::Vector3 pos2) {
  return std::max(std::fabs(pos1.x - pos2.x), std::fabs(pos1.z - pos2.z));
}

}  // namespace foundation
