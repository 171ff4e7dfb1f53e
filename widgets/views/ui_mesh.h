// UIMesh: a 3D mesh shown inside a UI panel. It sets float, colour and texture parameters of the
// mesh renderer's material (its own instance, or the shared material when `isShare`), fires
// animator triggers and plays animator states. Textures are loaded by name through the static
// loader LoaderMatTex, which the class sets to AssetVelotra::LoadTexture when it is first used.
//
// UIMeshClip clips the meshes below a UI rectangle: each frame it hands the rectangle's world
// bounds to the own material instances of every mesh renderer of its subtree as "_ClipRect".
//
// Main thread only. Both are components owned by their game objects; the material, renderer
// and animator are borrowed through handles, the cached textures too.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/object_template.h"

namespace widgets {

class UIMesh : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  using MatLoadTexture = std::function<void(const std::string& texName, engine::GameObject* obj,
                                            std::function<void(engine::Texture*)> callBack)>;

  bool isShare = false;
  static inline MatLoadTexture LoaderMatTex;

  UIMesh();
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void SetMatTexture(const std::string& proName, const std::string& texName);
  void SetAniTrigger(const std::string& condition);
  void PlayAni(const std::string& aniName);
  void GoEndFrame();
  void SetMatFloat(const std::string& proName, float value);
  void SetMatColor(const std::string& proName, float r, float g, float b, float a);

  engine::Material* material() const { return _mat.get(); }
  const std::map<std::string, engine::Handle<engine::Texture>>& cachedTextures() const {
    return _catchTexs;
  }

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  engine::Handle<engine::Material> _mat;
  engine::Handle<engine::Animator> _animator;
  std::map<std::string, engine::Handle<engine::Texture>> _catchTexs;
  engine::Handle<engine::MeshRenderer> _render;
};

class UIMeshClip : public engine::MonoBehaviour {
 public:
  void Update() override;

  const std::array<engine::Vector3, 4>& corners() const { return m_corners; }

 private:
  std::array<engine::Vector3, 4> m_corners{};
  std::vector<engine::Transform*> m_transforms;
};

}  // namespace widgets
