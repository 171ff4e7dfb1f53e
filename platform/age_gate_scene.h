// The age gate's share of the first scene: the age-signals bridge, the declared-age-range bridge,
// the blocking screen and the gate, made in the scene being built.
//
//   engine::GameObject* startUp = engine::GameObject::Create("StartUp");
//   startUp->AddComponent<StartUpRunner>();
//   platform::AgeGateScene::Build({startUp});
//
// The start objects are made inactive here: the gate activates them once the mode is Adult or
// Minor, never in Blocked mode.
//
// Main thread only. Everything made belongs to the engine; the pointers returned are borrowed.
#pragma once

#include <vector>

namespace engine {
class GameObject;
}

namespace platform {

class AgeGateManager;
class AgeGateBlockedPanel;
class AgeSignalsManager;
class DARManager;

struct AgeGateScene {
  AgeGateManager* gate = nullptr;
  AgeSignalsManager* ageSignals = nullptr;
  DARManager* declaredAgeRange = nullptr;
  AgeGateBlockedPanel* blockedPanel = nullptr;

  static AgeGateScene Build(const std::vector<engine::GameObject*>& startSceneObjects,
                            const std::vector<engine::GameObject*>& initSceneObjects = {});
};

}  // namespace platform
