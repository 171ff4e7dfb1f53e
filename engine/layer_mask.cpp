#include "engine/layer_mask.h"

#include "engine/engine.h"

namespace engine {

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const Engine& e = Engine::Current();
  for (int i = 0; i < 32; ++i)
    if (e.m_layerNames[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer > 31) return {};
  return Engine::Current().m_layerNames[layer];
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer > 31) return;
  Engine::Current().m_layerNames[layer] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view n : names) {
    int layer = NameToLayer(n);
    if (layer >= 0) mask |= 1 << layer;
  }
  return mask;
}

}  // namespace engine
