#include "widgets/views/ui_sort.h"

#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/renderer.h"
#include "engine/transform.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/ui_components.h"

namespace widgets {
void UISort::OnEnable() {
  if (isRaycast && !GetComponent<engine::GraphicRaycaster>())
    gameObject()->AddComponent<engine::GraphicRaycaster>();
  if (isUI) {
    auto* canvas = GetComponent<engine::Canvas>();
    if (!canvas) canvas = gameObject()->AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = order;
    canvas->sortingLayerName = layerName;
    return;
  }
  for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(false)) {
    r->set_sortingLayerName(layerName);
    r->set_sortingOrder(order);
  }
}

void UISort::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UISort&>(source);
  layerName = s.layerName;
  order = s.order;
  isUI = s.isUI;
  isRaycast = s.isRaycast;
}

void BaseLayer::InitLayer(int currentLayer) {
  if (auto* canvas = GetComponent<engine::Canvas>())
    m_BaseLayer = canvas->sortingOrder - currentLayer;
  if (auto* r = GetComponent<engine::ParticleSystemRenderer>())
    m_BaseLayer = r->sortingOrder() - currentLayer;
  if (auto* sort = GetComponent<UISort>()) m_BaseLayer = sort->order - currentLayer;
}

void BaseLayer::SetLayer(int currentLayer) {
  const int value = currentLayer + m_BaseLayer;
  if (auto* canvas = GetComponent<engine::Canvas>()) canvas->sortingOrder = value;
  if (auto* r = GetComponent<engine::ParticleSystemRenderer>()) r->set_sortingOrder(value);
  if (auto* sort = GetComponent<UISort>()) sort->order = value;
}

void BaseLayerManager::To_Apply() {
  m_BaseLayers.clear();
  engine::Transform* tf = transform();
  for (int i = 0; i < tf->childCount(); ++i) LoadBaseLayer(tf->GetChild(i)->gameObject());
}

void BaseLayerManager::LoadBaseLayer(engine::GameObject* node) {
  if (auto* layer = node->GetComponent<BaseLayer>()) {
    m_BaseLayers.emplace_back(layer);
  } else if (node->GetComponent<engine::Canvas>() ||
             node->GetComponent<engine::ParticleSystemRenderer>() || node->GetComponent<UISort>()) {
    auto* added = node->AddComponent<BaseLayer>();
    added->InitLayer(m_CurrentLayer);
    m_BaseLayers.emplace_back(added);
  }
  engine::Transform* tf = node->transform();
  for (int i = 0; i < tf->childCount(); ++i) LoadBaseLayer(tf->GetChild(i)->gameObject());
}

void BaseLayerManager::To_SetLayer() {
  for (const auto& layer : m_BaseLayers)
    if (layer) layer->SetLayer(m_CurrentLayer);
}

void UIRendererOrder::Start() { (void)GetComponentsInChildren<engine::Renderer>(true); }

}  // namespace widgets
