// Renderer: what draws an object outside the UI's canvases (particle systems, meshes, sprites).
// It keeps the sorting layer and order the drawing is sorted by.
//
// Main thread only. Owned by its game object.
#pragma once

#include <string>
#include <utility>

#include "engine/clone_map.h"
#include "engine/component.h"

namespace engine {

class Renderer : public Component {
 public:
  int sortingOrder() const { return m_sortingOrder; }
  void set_sortingOrder(int order) { m_sortingOrder = order; }
  const std::string& sortingLayerName() const { return m_sortingLayerName; }
  void set_sortingLayerName(std::string name) { m_sortingLayerName = std::move(name); }
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  int m_sortingOrder = 0;
  std::string m_sortingLayerName = "Default";
};

}  // namespace engine
