#include "engine/renderer.h"

namespace engine {

void Renderer::CopyFrom(const Component& source, CloneMap& map) {
  Component::CopyFrom(source, map);
  const auto& s = static_cast<const Renderer&>(source);
  m_sortingLayerName = s.m_sortingLayerName;
  m_sortingOrder = s.m_sortingOrder;
}

}  // namespace engine
