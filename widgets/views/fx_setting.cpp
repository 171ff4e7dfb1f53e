#include "widgets/views/fx_setting.h"

#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/renderer.h"
#include "engine/transform.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/ui_components.h"

namespace widgets {
namespace {

int Bit(int level) {
  // Level mod 32 as the shift of a 32-bit mask (a negative level wraps the same way).
  return ((level % 32) + 32) % 32;
}

}  // namespace

bool FxSetting::FxConf::IsPlay(int level) const {
  return ((static_cast<unsigned>(fxlevel) >> Bit(level)) & 1u) != 0;
}

void FxSetting::ApplyFx(int level) {
  for (const FxConf& conf : mFxConfList)
    if (engine::GameObject* go = conf.go.get()) go->SetActive(conf.IsPlay(level));
}

void FxSetting::ApplyFx2Low(int level) {
  for (FxConf& conf : mFxConfList) {
    engine::GameObject* go = conf.go.get();
    if (!go) continue;
    if (conf.IsPlay(level)) {
      go->SetActive(true);
    } else {
      engine::Object::Destroy(go);
      conf.go = nullptr;
    }
  }
}

void FxSetting::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  mFxConfList.clear();
  for (const FxConf& conf : static_cast<const FxSetting&>(source).mFxConfList)
    mFxConfList.push_back({map.Map(conf.go), conf.fxlevel});
}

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
