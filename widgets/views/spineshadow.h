// The projected shadow of a skeleton-animated avatar. Spineshadow draws the skeleton graphic's
// last mesh with the shadow shader into a screen-sized temporary render texture, through a
// command buffer on the UI camera ("GuiCamera") just before transparent geometry, and shows that
// texture in a raw image behind the avatar. ShadowParameter is the authored look of the shadow.
// UISpine calls ResetShadow after each load.
//
// Main thread only. Owned by its game object; it owns its material, its command buffer and (until
// Clear) the temporary texture it borrowed from the engine. The camera, the graphic, the image and
// the parameter asset are borrowed. Building a shadow takes every command buffer off the camera
// (so of two shadows on one camera, the last built is drawn).
#pragma once

#include <memory>

#include "engine/camera.h"
#include "engine/command_buffer.h"
#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/object.h"
#include "engine/skeleton.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class ShadowParameter final : public engine::Object {
 public:
  explicit ShadowParameter(std::string name = {}) : Object(Kind::Plain, std::move(name)) {}
  engine::Material::Vector4 shadowColor{0, 0, 0, 1};
  float slop = 0;
  float shadowHeight = 0;
  engine::Material::Vector4 offset{};
  float atten = 0;
  float falloff = 0;

 protected:
  std::unique_ptr<Object> CopyPlain() const override;
};

class Spineshadow : public engine::MonoBehaviour, public ui::ISpineshadow {
 public:
  static constexpr const char* kShaderName = "Hidden/SpineAvatarShadow";

  engine::Handle<engine::Camera> cam;
  engine::Handle<engine::RenderTexture> temp;
  std::unique_ptr<engine::CommandBuffer> buffer1;
  engine::Handle<engine::Mesh> mesh;
  std::unique_ptr<engine::Material> mat;
  engine::Handle<engine::SkeletonGraphic> render;
  engine::Handle<ShadowParameter> _Parameter;
  engine::Handle<engine::RawImage> shadowbg;
  bool _flip = false;

  void SetShadowParameter();
  void ResetShadow(bool flip) override;
  void Clear();
  static std::unique_ptr<engine::Material> CreatMaterial();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace widgets
