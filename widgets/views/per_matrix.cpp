#include "widgets/views/per_matrix.h"

#include "engine/shader_globals.h"
#include "engine/transform.h"

namespace widgets {

void PerMatrix::Awake() {
  if (cam) Publish();
}

void PerMatrix::Start() {
  engine::GameObject* go = engine::GameObject::Create("UICamera_fb");
  engine::Transform* tf = go->transform();
  tf->SetParent(transform(), false);
  tf->set_localPosition({0, 0, 0});
  tf->set_localRotation(engine::Quaternion::identity());
  tf->set_localScale({1, 1, 1});
  cmObj = go;
  engine::Camera* camera = go->AddComponent<engine::Camera>();
  // A camera made here is a perspective one; it only lends its matrices.
  camera->orthographic = false;
  camera->set_enabled(false);
  cam = camera;
  Publish();
}

void PerMatrix::Publish() {
  engine::Camera* camera = cam.get();
  if (!camera) return;
  camera->fieldOfView = fov;
  camera->nearClipPlane = zn;
  camera->farClipPlane = zf;
  if (const engine::Camera* own = GetComponent<engine::Camera>()) camera->set_aspect(own->aspect());
  ss = engine::GL::GetGPUProjectionMatrix(camera->projectionMatrix(), true) *
       camera->worldToCameraMatrix();
  engine::ShaderGlobals::SetGlobalMatrix(kMatrixName, ss);
}

}  // namespace widgets
