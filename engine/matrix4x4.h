// Matrix4x4: a 4 x 4 float matrix of the engine's transforms, cameras and shaders, stored as rows
// (m[row][column]) and applied to column vectors (p' = M p), so A * B applies B first.
//
// Plain value; any thread. Equality is exact (compare with a tolerance where that matters).
#pragma once

#include <array>

#include "engine/math.h"

namespace engine {

struct Matrix4x4 {
  std::array<std::array<float, 4>, 4> m{};

  float operator()(int row, int column) const { return m[row][column]; }
  float& operator()(int row, int column) { return m[row][column]; }

  static Matrix4x4 identity();
  // Translation, then rotation, then scale as a transform places its children: T * R * S.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Scale(Vector3 scale);
  // A right-handed view space looking down -z onto clip space with depth -1..1: vertical field of
  // view in degrees, width / height, near and far plane distances.
  static Matrix4x4 Perspective(float fieldOfView, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // The inverse; all zero for a singular matrix.
  Matrix4x4 inverse() const;

  Vector3 MultiplyPoint(Vector3 p) const;

  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
  friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

}  // namespace engine
