// MathUtils: plane geometry on the ground plane (x-z) for 3-component points.
//
// Any thread, except ComputePosHeight (main thread: it asks the scene).
#pragma once

#include <string_view>

#include "engine/math.h"

namespace foundation {

class MathUtils {
 public:
  static constexpr float FLOAT_THRESHHOLD = 0.0001f;

  static engine::Vector3 RadianToVector3(float radian);
  // atan2(z, x), in [0, 2π).
  static float Vector3ToAngle(engine::Vector3 v);
  static bool IfAngleChanged(float newAngle, float oldAngle);
  // Degrees between the look rotations of the two directions.
  static float GetAngle(engine::Vector3 dir1, engine::Vector3 dir2);
  // The ground height under the point: a ray cast down from (x, 1000, z), 2000 long, against the
  // colliders of the layers "Object", "PointToObject" and "Terrain"; the highest hit (at least 0)
  // plus 0.01, or pos.y when nothing is hit.
  static float ComputePosHeight(engine::Vector3 pos);
  static engine::Vector3 Vector3Rotato(engine::Vector3 pos, float angle);
  static float Length(float x, float z);
  static float GetMax(float a, float b, float c, float d);
  static float GetMin(float a, float b, float c, float d);
  static bool Vector3Equal(engine::Vector3 src, engine::Vector3 dest);
  static bool Vector3EqualRejectY(engine::Vector3 src, engine::Vector3 dest);
  static bool floatEqual(float src, float dest);
  static bool IsXZEqual(engine::Vector3 pos1, engine::Vector3 pos2);
  static bool IsLessThen(engine::Vector3 pos1, engine::Vector3 pos2, float dis2);
  // "x:y:z"; a missing or unparsable part keeps the default's component.
  static engine::Vector3 GetVector3ByString(std::string_view str, engine::Vector3 defaultValue);
  static float GetDistance(engine::Vector3 pos1, engine::Vector3 pos2);
  static float GetDistanceProx(engine::Vector3 pos1, engine::Vector3 pos2);
};

}  // namespace foundation
