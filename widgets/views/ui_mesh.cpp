#include "widgets/views/ui_mesh.h"

#include <nlohmann/json.hpp>

#include "assets/asset_velotra.h"
#include "engine/game_object.h"
#include "engine/ui/rect_corners.h"
#include "engine/ui/ui_components.h"

namespace widgets {

UIMesh::UIMesh() {
  if (!LoaderMatTex)
    LoaderMatTex = [](const std::string& texName, engine::GameObject* obj,
                      std::function<void(engine::Texture*)> callBack) {
      assets::AssetVelotra::LoadTexture(texName, obj, std::move(callBack));
    };
}

void UIMesh::Awake() {
  _render = gameObject()->GetComponent<engine::MeshRenderer>();
  if (engine::MeshRenderer* r = _render.get()) _mat = isShare ? r->sharedMaterial() : r->material();
  _animator = gameObject()->GetComponent<engine::Animator>();
  _catchTexs.clear();
}

void UIMesh::OnEnable() {
  engine::Material* mat = _mat.get();
  if (engine::MeshRenderer* r = _render.get(); r && mat) r->set_material(mat);
  if (mat)
    for (const auto& [name, tex] : _catchTexs) mat->SetTexture(name, tex.get());
  _catchTexs.clear();
}

void UIMesh::OnDestroy() { _catchTexs.clear(); }

void UIMesh::SetMatTexture(const std::string& proName, const std::string& texName) {
  if (texName.empty()) {
    if (engine::Material* mat = _mat.get()) mat->SetTexture(proName, nullptr);
    return;
  }
  if (!LoaderMatTex) return;
  engine::Handle<UIMesh> self(this);
  LoaderMatTex(texName, gameObject(), [self, proName](engine::Texture* tex) {
    // A load that ends after the component is gone has nothing left to set.
    UIMesh* me = self.get();
    if (!me) return;
    if (engine::Material* mat = me->_mat.get()) mat->SetTexture(proName, tex);
    me->_catchTexs[proName] = tex;
  });
}

void UIMesh::SetAniTrigger(const std::string& condition) {
  if (engine::Animator* a = _animator.get()) a->SetTrigger(condition);
}

void UIMesh::PlayAni(const std::string& aniName) {
  engine::Animator* a = _animator.get();
  if (!a) return;
  GoEndFrame();
  a->Play(aniName);
}

void UIMesh::GoEndFrame() {
  if (engine::Animator* a = _animator.get()) a->Advance(a->GetCurrentAnimatorStateInfo(0).length);
}

void UIMesh::SetMatFloat(const std::string& proName, float value) {
  if (engine::Material* mat = _mat.get()) mat->SetFloat(proName, value);
}

void UIMesh::SetMatColor(const std::string& proName, float r, float g, float b, float a) {
  if (engine::Material* mat = _mat.get()) mat->SetColor(proName, {r, g, b, a});
}

void UIMesh::ReadTemplateData(const nlohmann::json& data) {
  if (auto it = data.find("isShare"); it != data.end() && it->is_boolean())
    isShare = it->get<bool>();
}

void UIMesh::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  isShare = static_cast<const UIMesh&>(source).isShare;
}

namespace {

// Every transform below `t`, depth first in child order.
void CollectBelow(engine::Transform* t, std::vector<engine::Transform*>& out) {
  for (engine::Transform* child : t->children()) {
    if (!child) continue;
    out.push_back(child);
    CollectBelow(child, out);
  }
}

}  // namespace

void UIMeshClip::Update() {
  m_transforms.clear();
  CollectBelow(transform(), m_transforms);
  auto* rect = gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) return;
  m_corners = engine::GetWorldCorners(*rect);
  const engine::Material::Vector4 clip{m_corners[0].x, m_corners[0].y, m_corners[2].x,
                                       m_corners[2].y};
  for (engine::Transform* t : m_transforms)
    if (auto* r = t->gameObject()->GetComponent<engine::MeshRenderer>())
      for (engine::Material* m : r->materials())
        if (m) m->SetVector("_ClipRect", clip);
}

}  // namespace widgets
