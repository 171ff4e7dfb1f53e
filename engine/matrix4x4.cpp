#include "engine/matrix4x4.h"

#include <cmath>
#include <utility>

namespace engine {

Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
  Matrix4x4 r = identity();
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  const Vector3 cols[3] = {q * Vector3{s.x, 0, 0}, q * Vector3{0, s.y, 0}, q * Vector3{0, 0, s.z}};
  Matrix4x4 r = identity();
  for (int c = 0; c < 3; ++c) {
    r.m[0][c] = cols[c].x;
    r.m[1][c] = cols[c].y;
    r.m[2][c] = cols[c].z;
  }
  r.m[0][3] = p.x;
  r.m[1][3] = p.y;
  r.m[2][3] = p.z;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float n, float f) {
  const float cot = 1.0f / std::tan(fov * 0.5f * 3.14159265358979f / 180.0f);
  Matrix4x4 r;
  r.m[0][0] = cot / aspect;
  r.m[1][1] = cot;
  r.m[2][2] = -(f + n) / (f - n);
  r.m[2][3] = -2.0f * f * n / (f - n);
  r.m[3][2] = -1;
  return r;
}

Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Matrix4x4 r = identity();
  r.m[0][0] = 2 / (rt - l);
  r.m[1][1] = 2 / (t - b);
  r.m[2][2] = -2 / (f - n);
  r.m[0][3] = -(rt + l) / (rt - l);
  r.m[1][3] = -(t + b) / (t - b);
  r.m[2][3] = -(f + n) / (f - n);
  return r;
}

Matrix4x4 Matrix4x4::inverse() const {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m[i][j];
      a[i][j + 4] = i == j ? 1 : 0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int i = col + 1; i < 4; ++i)
      if (std::fabs(a[i][col]) > std::fabs(a[pivot][col])) pivot = i;
    if (std::fabs(a[pivot][col]) < 1e-12) return Matrix4x4{};
    if (pivot != col) std::swap(a[pivot], a[col]);
    const double d = a[col][col];
    for (double& v : a[col]) v /= d;
    for (int i = 0; i < 4; ++i) {
      if (i == col) continue;
      const double k = a[i][col];
      for (int j = 0; j < 8; ++j) a[i][j] -= k * a[col][j];
    }
  }
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(a[i][j + 4]);
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  float out[4];
  for (int i = 0; i < 4; ++i) out[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
  const float w = out[3] != 0 ? out[3] : 1.0f;
  return {out[0] / w, out[1] / w, out[2] / w};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace engine
