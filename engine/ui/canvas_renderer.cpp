#include "engine/ui/canvas_renderer.h"

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"

namespace engine {

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  stream.clear();
  stream.reserve(m_indices.size());
  for (int i : m_indices)
    if (i >= 0 && i < currentVertCount()) stream.push_back(m_verts[static_cast<std::size_t>(i)]);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
  const std::size_t n = stream.size() / 3 * 3;
  for (std::size_t i = 0; i < n; ++i) {
    m_indices.push_back(currentVertCount());
    m_verts.push_back(stream[i]);
  }
}

void CanvasRenderer::SetVertices(const VertexHelper& vh) {
  m_uiVerts = vh.vertices();
  m_uiIndices = vh.indices();
  m_hasMesh = false;
  m_mesh.Clear();
  ++m_meshSets;
}

void CanvasRenderer::TakeVertices(VertexHelper& vh) {
  m_uiVerts.swap(vh.m_verts);
  m_uiIndices.swap(vh.m_indices);
  vh.Clear();
  m_hasMesh = false;
  m_mesh.Clear();
  ++m_meshSets;
}

void CanvasRenderer::SetMesh(const UIMeshData& mesh) {
  m_uiVerts.clear();
  m_uiIndices.clear();
  m_mesh = mesh;
  m_hasMesh = true;
  ++m_meshSets;
}

void CanvasRenderer::Clear() {
  m_uiVerts.clear();
  m_uiIndices.clear();
  m_mesh.Clear();
  m_hasMesh = false;
}

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void RebuildGraphicMesh(Graphic& graphic) {
  // One builder for every rebuild (main thread only), so its storage is reused.
  static VertexHelper vh;
  graphic.BuildMesh(vh);
  auto* renderer = graphic.GetComponent<CanvasRenderer>();
  if (!renderer) renderer = graphic.gameObject()->AddComponent<CanvasRenderer>();
  renderer->TakeVertices(vh);
}

}  // namespace engine
