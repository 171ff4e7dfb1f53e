#include "engine/renderer.h"

#include "engine/component_registry.h"
#include "engine/particle_system.h"

namespace engine {

Material* Renderer::sharedMaterial() const {
  return m_materials.empty() ? nullptr : m_materials.front().get();
}

void Renderer::set_sharedMaterial(Material* material) { set_material(material); }

std::vector<Material*> Renderer::sharedMaterials() const {
  std::vector<Material*> out;
  for (const auto& m : m_materials) out.push_back(m.get());
  return out;
}

void Renderer::set_sharedMaterials(const std::vector<Material*>& materials) {
  m_materials.assign(materials.begin(), materials.end());
  m_slotIsInstance.assign(materials.size(), false);
}

Material* Renderer::OwnInstance(std::size_t slot) {
  if (slot >= m_materials.size() || !m_materials[slot]) return nullptr;
  if (m_slotIsInstance[slot]) return m_materials[slot].get();
  auto copy = std::make_unique<Material>(*m_materials[slot]);
  copy->set_name(m_materials[slot]->name() + " (Instance)");
  m_materials[slot] = copy.get();
  m_slotIsInstance[slot] = true;
  m_instances.push_back(std::move(copy));
  return m_materials[slot].get();
}

Material* Renderer::material() { return OwnInstance(0); }

void Renderer::set_material(Material* material) {
  if (m_materials.empty()) {
    m_materials.emplace_back();
    m_slotIsInstance.push_back(false);
  }
  m_materials[0] = material;
  bool own = false;
  for (const auto& i : m_instances) own = own || i.get() == material;
  m_slotIsInstance[0] = own;
}

std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  for (std::size_t i = 0; i < m_materials.size(); ++i) out.push_back(OwnInstance(i));
  return out;
}

void Renderer::CopyFrom(const Component& source, CloneMap& map) {
  Component::CopyFrom(source, map);
  const auto& s = static_cast<const Renderer&>(source);
  m_sortingLayerName = s.m_sortingLayerName;
  m_sortingOrder = s.m_sortingOrder;
  // A copy shares the original's materials (its instances too) until it makes its own.
  m_materials = s.m_materials;
  m_slotIsInstance.assign(m_materials.size(), false);
  m_block = s.m_block;
}

namespace {
[[maybe_unused]] const bool m_particleRendererRegistered =
    (ComponentRegistry::Register<ParticleSystemRenderer>("ParticleSystemRenderer"), true);
}  // namespace

}  // namespace engine
