// MeshRenderer stand-in: a renderer of a mesh whose material is a set of named float
// properties. Nothing is drawn; effects keep their material settings here so callers can be
// checked.
//
// Main thread only. Owned by its game object; the material is the renderer's own.
#pragma once

#include <map>
#include <string>

#include "engine/clone_map.h"
#include "engine/component.h"

namespace engine {

class MeshRenderer final : public Component {
 public:
  void SetFloat(const std::string& name, float value) { m_floats[name] = value; }
  bool HasProperty(const std::string& name) const { return m_floats.count(name) != 0; }
  float GetFloat(const std::string& name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0 : it->second;
  }
  void CopyFrom(const Component& source, CloneMap&) override {
    m_floats = static_cast<const MeshRenderer&>(source).m_floats;
  }

 private:
  std::map<std::string, float> m_floats;
};

}  // namespace engine
