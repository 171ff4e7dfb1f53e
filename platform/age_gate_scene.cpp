#include "platform/age_gate_scene.h"

#include "engine/game_object.h"
#include "phone/age_signals_plugin.h"
#include "platform/age_gate_manager.h"
#include "platform/age_signals_manager.h"
#include "platform/dar_manager.h"

namespace platform {

AgeGateScene AgeGateScene::Build(const std::vector<engine::GameObject*>& startSceneObjects,
                                 const std::vector<engine::GameObject*>& initSceneObjects) {
  AgeGateScene scene;
  // The plugin answers the object of this name.
  scene.ageSignals =
      engine::GameObject::Create(std::string(phone::AgeSignalsPlugin::kReceiverObject))
          ->AddComponent<AgeSignalsManager>();
  scene.declaredAgeRange = engine::GameObject::Create("DARManager")->AddComponent<DARManager>();
  scene.blockedPanel = AgeGateBlockedPanel::Create();
  scene.gate = engine::GameObject::Create("AgeGateManager")->AddComponent<AgeGateManager>();
  scene.gate->blockedPanel = scene.blockedPanel;
  for (engine::GameObject* go : initSceneObjects)
    if (go != nullptr) scene.gate->initSceneObjects.emplace_back(go);
  for (engine::GameObject* go : startSceneObjects) {
    if (go == nullptr) continue;
    go->SetActive(false);
    scene.gate->startSceneObjects.emplace_back(go);
  }
  return scene;
}

}  // namespace platform
