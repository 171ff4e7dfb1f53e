// Sorting of UI and effects (the effects' quality switch, FxSetting, sits with the particle
// instances that apply it: assets/particle_info.h):
// - UISort: gives its subtree a sorting layer and order, as an overriding canvas or on every
//   active renderer below it, optionally with a UI raycaster; applied when enabled;
// - BaseLayer / BaseLayerManager: shift the sorting orders of a subtree by one base value while
//   each node keeps its offset;
// - UIRendererOrder: looks up the renderers below it when it starts and does nothing with them.
//
// Main thread only. Components are owned by their scene objects; lists hold borrowed handles.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"

namespace widgets {

class UISort : public engine::MonoBehaviour {
 public:
  std::string layerName = "Default";
  int order = 0;
  bool isUI = true;
  bool isRaycast = false;

  void OnEnable() override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

class BaseLayer : public engine::MonoBehaviour {
 public:
  int m_BaseLayer = 0;
  void InitLayer(int currentLayer);
  void SetLayer(int currentLayer);
};

class BaseLayerManager : public engine::MonoBehaviour {
 public:
  int m_CurrentLayer = 0;
  std::vector<engine::Handle<BaseLayer>> m_BaseLayers;

  void To_Apply();
  void To_SetLayer();

 private:
  void LoadBaseLayer(engine::GameObject* node);
};

class UIRendererOrder : public engine::MonoBehaviour {
 public:
  void Start() override;
};

}  // namespace widgets
