// SkinnedMeshRenderer stand-in: a renderer (engine/renderer.h) of a mesh deformed by bones. It
// keeps its bone list (in the mesh's bind order) and its root bone so callers can be checked; no
// pose is computed and nothing is drawn.
//
//   auto* skin = go->AddComponent<engine::SkinnedMeshRenderer>();
//   skin->set_bones({hips, spine});  // bones()[0] is hips
//   skin->set_rootBone(hips);
//
// Main thread only. Owned by its game object; it borrows its bones (handles that read null once
// a bone's object is destroyed). A copy points at the copied bones when they are copied with it.
#pragma once

#include <vector>

#include "engine/clone_map.h"
#include "engine/handle.h"
#include "engine/renderer.h"
#include "engine/transform.h"

namespace engine {

class SkinnedMeshRenderer final : public Renderer {
 public:
  // The bones, in order; a destroyed bone reads null in its place.
  std::vector<Transform*> bones() const {
    std::vector<Transform*> out;
    out.reserve(m_bones.size());
    for (const Handle<Transform>& b : m_bones) out.push_back(b.get());
    return out;
  }
  void set_bones(const std::vector<Transform*>& bones) {
    m_bones.clear();
    m_bones.reserve(bones.size());
    for (Transform* b : bones) m_bones.emplace_back(b);
  }
  Transform* rootBone() const { return m_rootBone.get(); }
  void set_rootBone(Transform* bone) { m_rootBone = Handle<Transform>(bone); }

  void CopyFrom(const Component& source, CloneMap& map) override {
    Renderer::CopyFrom(source, map);
    const auto& s = static_cast<const SkinnedMeshRenderer&>(source);
    m_bones.clear();
    for (const Handle<Transform>& b : s.m_bones) m_bones.push_back(map.Map(b));
    m_rootBone = map.Map(s.m_rootBone);
  }

 private:
  std::vector<Handle<Transform>> m_bones;
  Handle<Transform> m_rootBone;
};

}  // namespace engine
