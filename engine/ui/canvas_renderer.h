// The UI mesh path of graphics: UIVertex (one vertex of a UI mesh: position, normal, tangent,
// 8-bit colour, texture coordinates), VertexHelper (the vertex and index streams a graphic fills
// when its mesh is rebuilt, quads or vertices plus triangles), UIMeshData (a built mesh),
// CanvasRenderer (the component that holds the mesh and texture a graphic draws with),
// BaseMeshEffect (a component beside a graphic that changes the graphic's mesh after the graphic
// built it; Graphic::BuildMesh runs the enabled effects of its object in component order) and
// RebuildGraphicMesh (build, hand the mesh to the renderer).
//
// The software drawing (engine/ui/ui_renderer.*) draws a graphic whose object holds a
// CanvasRenderer with a mesh from that mesh: glyph quads (uv0.w > 0: uv0.z is the code point and
// uv0.w the pixel size) as characters, other quads textured with the renderer's texture.
//
// Main thread only. Components belong to their game objects; meshes are values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/texture.h"

namespace engine {

class Graphic;
class Material;

struct Vector4f {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(Vector4f, Vector4f) = default;
};

struct UIVertex {
  Vector3 position;
  Vector3 normal{0, 0, -1};
  Vector4f tangent{1, 0, 0, -1};
  Color32 color{255, 255, 255, 255};
  // First texture coordinate (x, y used by textured quads; glyphs keep code point and size in z
  // and w).
  Vector4f uv0;
  friend bool operator==(const UIVertex&, const UIVertex&) = default;
  static UIVertex simpleVert() { return {}; }
};

// A built mesh: positions, colours, texture coordinates and a triangle list.
struct UIMeshData {
  std::vector<Vector3> vertices;
  std::vector<Color32> colors;
  std::vector<Vector2> uv;
  std::vector<int> triangles;
  void Clear() {
    vertices.clear();
    colors.clear();
    uv.clear();
    triangles.clear();
  }
};

class VertexHelper {
 public:
  void Clear() {
    m_verts.clear();
    m_indices.clear();
  }
  void Reserve(int vertices) {
    m_verts.reserve(static_cast<std::size_t>(vertices));
    m_indices.reserve(static_cast<std::size_t>(vertices) * 3 / 2);
  }
  int currentVertCount() const { return static_cast<int>(m_verts.size()); }
  int currentIndexCount() const { return static_cast<int>(m_indices.size()); }
  void PopulateUIVertex(UIVertex& v, int i) const { v = m_verts[static_cast<std::size_t>(i)]; }
  void SetUIVertex(const UIVertex& v, int i) { m_verts[static_cast<std::size_t>(i)] = v; }
  const UIVertex& vertex(int i) const { return m_verts[static_cast<std::size_t>(i)]; }
  void AddVert(const UIVertex& v) { m_verts.push_back(v); }
  void AddVert(Vector3 position, Color32 color, Vector2 uv) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = {uv.x, uv.y, 0, 0};
    m_verts.push_back(v);
  }
  void AddTriangle(int a, int b, int c) {
    m_indices.push_back(a);
    m_indices.push_back(b);
    m_indices.push_back(c);
  }
  // Four vertices (upper left, upper right, lower right, lower left as the text generator gives
  // them) and the triangles (0, 1, 2) and (2, 3, 0) over them.
  void AddUIVertexQuad(const std::array<UIVertex, 4>& quad) {
    const int start = currentVertCount();
    for (const UIVertex& v : quad) m_verts.push_back(v);
    for (int i : {start, start + 1, start + 2, start + 2, start + 3, start}) m_indices.push_back(i);
  }
  // The vertices as a triangle list: each index of the index list gives one list vertex.
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;
  // Vertices and indices from a triangle list (each list vertex becomes a vertex; a count not
  // divisible by three drops the rest).
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
  const std::vector<UIVertex>& vertices() const { return m_verts; }
  const std::vector<int>& indices() const { return m_indices; }

 private:
  friend class CanvasRenderer;
  std::vector<UIVertex> m_verts;
  std::vector<int> m_indices;
};

// Holds what a graphic draws: a mesh of UI vertices with its triangles, or a plain mesh set by a
// component that builds its own (pictures of rich texts), and the texture and material.
class CanvasRenderer final : public Component {
 public:
  void SetVertices(const VertexHelper& vh);
  // As SetVertices, taking the builder's storage (the builder is left with the old storage,
  // cleared).
  void TakeVertices(VertexHelper& vh);
  void SetMesh(const UIMeshData& mesh);
  void Clear();
  void SetTexture(Texture2D* texture) { m_texture = texture; }
  void SetMaterial(Material* material) { m_material = material; }
  Texture2D* texture() const { return m_texture.get(); }
  Material* material() const { return m_material; }
  // The UI vertices of the last SetVertices (empty after SetMesh or Clear).
  const std::vector<UIVertex>& uiVertices() const { return m_uiVerts; }
  const std::vector<int>& uiIndices() const { return m_uiIndices; }
  // The plain mesh of the last SetMesh, if any.
  const UIMeshData* mesh() const { return m_hasMesh ? &m_mesh : nullptr; }
  bool hasContent() const { return m_hasMesh || !m_uiVerts.empty(); }
  // How often a mesh was given.
  int meshSetCount() const { return m_meshSets; }

 private:
  std::vector<UIVertex> m_uiVerts;
  std::vector<int> m_uiIndices;
  UIMeshData m_mesh;
  bool m_hasMesh = false;
  Handle<Texture2D> m_texture;
  Material* m_material = nullptr;
  int m_meshSets = 0;
};

// A component that modifies the mesh of the graphic on its object on every rebuild.
class BaseMeshEffect : public Behaviour {
 public:
  // Changes the mesh the graphic of its object built.
  virtual void ModifyMesh(VertexHelper& vh) = 0;
  // The graphic on the same object, or null.
  Graphic* graphic() const;
  // Active in the hierarchy and enabled.
  bool IsActive() const { return isActiveAndEnabled(); }
};

// Rebuilds the graphic's mesh (Graphic::BuildMesh: its population, then every enabled mesh
// effect of its object in component order), then the vertices are handed to its CanvasRenderer
// (added when missing).
void RebuildGraphicMesh(Graphic& graphic);

}  // namespace engine
