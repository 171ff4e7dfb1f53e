// AccelerationProxy: tilt parallax. Each frame it moves its object from where it was made toward
// an offset that grows with the device's tilt (the accelerometer's x and y, or the fixed x and y
// while showUI is set) and turns it a little the same way, easing by `time` per frame. Small
// changes of the tilt (below `sensetive`) are ignored; the tilt's y is taken at most 0.
//
// Main thread only. A component of its game object; the text views are checked handles.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class AccelerationProxy : public engine::MonoBehaviour {
 public:
  float x = 0;
  float y = 0;
  float X_Offset = -1.25f;
  float Y_Offset = -0.75f;
  float deltaMinX = 0.15f;
  float deltaMaxX = 0.75f;
  float deltaMinY = 0.05f;
  float deltaMaxY = 0.9f;
  bool XInverse = false;
  bool YInverse = false;
  float time = 0.2f;
  float sensetive = 0.015f;
  float Y_RotationOffset = 1;
  float X_RotationOffset = -1;
  bool enable = true;
  bool is_play = false;
  bool showUI = false;
  engine::Handle<engine::Text> Xtext;
  engine::Handle<engine::Text> Ytext;

  engine::Vector3 lastPos;
  engine::Vector3 lastRotation;  // Euler angles in degrees
  engine::Vector3 lastAcceleration;
  engine::Vector3 targetPosition;

  void Awake() override;
  void Update() override;
  // Switches the effect on or off and takes the object's current place as its rest.
  void Reset(bool flag);

  // Euler angles in degrees (0..360) of a rotation, in the engine's order (z, then x, then y).
  static engine::Vector3 EulerAngles(engine::Quaternion q);

 private:
  engine::Handle<engine::Transform> mTransform;
};

}  // namespace widgets
