#include "app/routine_helper.h"

#include <utility>

#include "engine/game_object.h"

namespace app {

RoutineHelper* RoutineHelper::Create(std::string name) {
  engine::GameObject* go = engine::GameObject::Create(std::move(name));
  engine::Object::DontDestroyOnLoad(go);
  return go->AddComponent<RoutineHelper>();
}

}  // namespace app
