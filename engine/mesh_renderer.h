// MeshRenderer stand-in: a renderer (engine/renderer.h: materials, property block, sorting) of
// a mesh, with a set of named float properties of its own that effects set so callers can be
// checked. Nothing is drawn.
//
// Main thread only. Owned by its game object.
#pragma once

#include <map>
#include <string>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
 public:
  void SetFloat(const std::string& name, float value) { m_floats[name] = value; }
  bool HasProperty(const std::string& name) const { return m_floats.count(name) != 0; }
  float GetFloat(const std::string& name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0 : it->second;
  }
  void CopyFrom(const Component& source, CloneMap& map) override {
    Renderer::CopyFrom(source, map);
    m_floats = static_cast<const MeshRenderer&>(source).m_floats;
  }

 private:
  std::map<std::string, float> m_floats;
};

}  // namespace engine
