// PerMatrix: publishes a perspective view-projection matrix to every shader as "_ProjectMatrix",
// from a hidden auxiliary camera ("UICamera_fb", made under this object when it starts, never
// rendering by itself) that takes `fov`, `zn`, `zf` and the aspect of the camera on this object.
//
// Main thread only. Owned by its game object; the auxiliary camera's object is a child of it.
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/matrix4x4.h"

namespace widgets {

class PerMatrix : public engine::MonoBehaviour {
 public:
  static constexpr const char* kMatrixName = "_ProjectMatrix";

  engine::Handle<engine::GameObject> cmObj;
  engine::Handle<engine::Camera> cam;
  float fov = 60;
  float aspect = 0;  // not read
  float zn = 0.3f;
  float zf = 1000;
  engine::Matrix4x4 ss;

  void Awake() override;
  void Start() override;

 private:
  void Publish();
};

}  // namespace widgets
