// Renderer: what draws a mesh, a particle system or a skeleton with materials, as the stand-in
// keeps it: its shared materials (borrowed, as a package or another object holds them), its own
// material instances (copies made on the first `material()` / `materials()` and owned by the
// renderer, freed with it), a per-renderer property block and its sorting layer and order.
// MeshRenderer (engine/mesh_renderer.h) and ParticleSystemRenderer (engine/particle_system.h)
// are renderers.
//
// Main thread only. Components belong to their game objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/material.h"

namespace engine {

// Per-renderer shader values that override the material's without copying it.
class MaterialPropertyBlock {
 public:
  void SetVector(const std::string& name, Material::Vector4 value) { m_vectors[name] = value; }
  Material::Vector4 GetVector(const std::string& name) const {
    auto it = m_vectors.find(name);
    return it == m_vectors.end() ? Material::Vector4{} : it->second;
  }
  void SetFloat(const std::string& name, float value) { m_vectors[name] = {value, 0, 0, 0}; }
  bool isEmpty() const { return m_vectors.empty(); }
  void Clear() { m_vectors.clear(); }

 private:
  std::map<std::string, Material::Vector4> m_vectors;
};

class Renderer : public Component {
 public:
  const std::string& sortingLayerName() const { return m_sortingLayerName; }
  void set_sortingLayerName(std::string name) { m_sortingLayerName = std::move(name); }
  int sortingOrder() const { return m_sortingOrder; }
  void set_sortingOrder(int order) { m_sortingOrder = order; }

  // The first shared material, or null.
  Material* sharedMaterial() const;
  void set_sharedMaterial(Material* material);
  std::vector<Material*> sharedMaterials() const;
  void set_sharedMaterials(const std::vector<Material*>& materials);
  // The renderer's own instance of its first material: made on first use by copying the shared
  // one (which it then replaces in the renderer), or null without one.
  Material* material();
  // Replaces the first material: the renderer shows `material` (borrowed) from now on.
  void set_material(Material* material);
  // Own instances of every material, made as `material()` does.
  std::vector<Material*> materials();

  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = m_block; }
  void SetPropertyBlock(const MaterialPropertyBlock& block) { m_block = block; }
  const MaterialPropertyBlock& propertyBlock() const { return m_block; }

  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  Material* OwnInstance(std::size_t slot);

  std::vector<Handle<Material>> m_materials;
  // Instances this renderer made (each shown in the slot it was made for, until replaced).
  std::vector<std::unique_ptr<Material>> m_instances;
  std::vector<bool> m_slotIsInstance;
  MaterialPropertyBlock m_block;
  int m_sortingOrder = 0;
  std::string m_sortingLayerName = "Default";
};

}  // namespace engine
