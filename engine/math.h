// Small vector and rotation types of the engine's transforms: Vector2, Vector3, Quaternion; and
// Rect, an axis-aligned rectangle (the screen's safe area).
//
// Plain values; any thread. Equality is exact (compare with a tolerance where that matters).
// Angles given to and returned by these functions are in degrees.
#pragma once

namespace engine {

struct Vector2 {
  float x = 0;
  float y = 0;

  friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend Vector2 operator*(float s, Vector2 a) { return a * s; }
  friend Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
  friend bool operator==(Vector2 a, Vector2 b) = default;
  float magnitude() const;

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
};

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vector3 operator*(float s, Vector3 a) { return a * s; }
  friend Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  Vector3& operator+=(Vector3 b) { return *this = *this + b; }
  Vector3& operator-=(Vector3 b) { return *this = *this - b; }
  friend bool operator==(Vector3 a, Vector3 b) = default;

  float magnitude() const;
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const;  // zero for a (near) zero vector

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(Vector3 a, Vector3 b);
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  // Component-wise product.
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  friend bool operator==(const Rect& a, const Rect& b) = default;
};

struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Rotation by z degrees about z, then x about x, then y about y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Rotation whose forward (z) axis looks along `forward` with y as close to `up` as possible;
  // identity for a zero direction.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  static float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations (0 when they are nearly equal).
  static float Angle(Quaternion a, Quaternion b);

  friend Quaternion operator*(Quaternion a, Quaternion b);
  friend Vector3 operator*(Quaternion q, Vector3 v);
  friend bool operator==(Quaternion a, Quaternion b) = default;
};

}  // namespace engine
