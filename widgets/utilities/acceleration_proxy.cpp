#include "widgets/utilities/acceleration_proxy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/input.h"

namespace widgets {
namespace {

constexpr float kRadToDeg = 57.29577951308232f;

float Positive(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  return d < 0 ? d + 360.0f : d;
}

engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

engine::Quaternion Slerp(engine::Quaternion a, engine::Quaternion b, float t) {
  float dot = engine::Quaternion::Dot(a, b);
  if (dot < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  float wa = 1 - t;
  float wb = t;
  if (dot < 0.9995f) {
    const float theta = std::acos(dot);
    const float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  engine::Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                       a.w * wa + b.w * wb};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? engine::Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : b;
}

// Strength of a tilt between its two limits: 0 below the lower, 1 above the upper.
float Strength(float v, float lo, float hi) {
  const float a = std::fabs(v);
  if (a > hi) return 1;
  if (a < lo) return 0;
  return (a - lo) / (hi - lo);
}

std::string Shown(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

engine::Vector3 AccelerationProxy::EulerAngles(engine::Quaternion q) {
  const float sinX = std::clamp(2 * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  const float ex = std::asin(sinX);
  const float ey = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
  const float ez = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.x * q.x + q.z * q.z));
  return {Positive(ex * kRadToDeg), Positive(ey * kRadToDeg), Positive(ez * kRadToDeg)};
}

void AccelerationProxy::Awake() {
  mTransform = transform();
  lastPos = transform()->position();
  lastRotation = EulerAngles(transform()->rotation());
}

void AccelerationProxy::Update() {
  engine::Transform* t = mTransform.get();
  if (t == nullptr || !enable) return;
  if (showUI && !is_play) return;
  const engine::Vector3 sensor = engine::Input::acceleration();
  const float ax = showUI ? x : sensor.x;
  const float ay = std::min(showUI ? y : sensor.y, 0.0f);
  if (std::fabs(std::fabs(ax) - std::fabs(lastAcceleration.x)) >= sensetive)
    lastAcceleration.x = ax;
  if (std::fabs(std::fabs(ay) - std::fabs(lastAcceleration.y)) >= sensetive)
    lastAcceleration.y = ay;
  const float vx = lastAcceleration.x;
  const float vy = lastAcceleration.y;
  if (engine::Text* xt = Xtext.get()) {
    if (engine::Text* yt = Ytext.get()) {
      xt->text = Shown(vx);
      yt->text = Shown(vy);
    }
  }
  const float cx = Strength(vx, deltaMinX, deltaMaxX);
  const float cy = Strength(vy, deltaMinY, deltaMaxY);
  float tx = cx * X_Offset;
  if (vx < 0) tx = -tx;
  if (XInverse) tx = -tx;
  float ty = cy * Y_Offset;
  if (vy < 0) ty = -ty;
  if (YInverse) ty = -ty;
  const engine::Vector3 current = t->position();
  targetPosition = {lastPos.x + tx, lastPos.y + ty, current.z};
  const float k = std::clamp(time, 0.0f, 1.0f);
  t->set_position(Lerp(current, targetPosition, k));
  const float turn = vx < 0 ? -cx * Y_RotationOffset : cx * Y_RotationOffset;
  const engine::Quaternion target = engine::Quaternion::Euler(
      -(cy * X_RotationOffset + lastRotation.x), lastRotation.y + turn, lastRotation.z);
  t->set_rotation(Slerp(t->rotation(), target, k));
}

void AccelerationProxy::Reset(bool flag) {
  enable = flag;
  lastAcceleration = {};
  if (engine::Transform* t = mTransform.get()) {
    lastPos = t->position();
    lastRotation = EulerAngles(t->rotation());
  }
}

}  // namespace widgets
