#include "assets/instance_helpers.h"

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace assets {

engine::Transform* CreateActiveRoot(const char* name) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->set_position(engine::Vector3{-10000, -10000, -10000});
  engine::Object::DontDestroyOnLoad(go);
  return go->transform();
}

void PlaceUnderActiveRoot(engine::GameObject* go, engine::Transform* root,
                          const std::string& name) {
  go->transform()->SetParent(root, false);
  go->transform()->set_localPosition(engine::Vector3{0, 0, 0});
  go->SetActive(true);
  go->set_name(name);
}

void SetLayerRecursively(engine::GameObject* go, int layer) {
  if (!go) return;
  go->set_layer(layer);
  for (engine::Transform* child : go->transform()->children())
    SetLayerRecursively(child->gameObject(), layer);
}

}  // namespace assets
