// UI mesh building: UIVertex (position, normal, tangent, 8-bit colour, texture coordinates),
// VertexHelper (the vertex and index streams a graphic fills when its mesh is rebuilt) and
// BaseMeshEffect (a component beside a graphic that changes the graphic's mesh after the graphic
// built it; Graphic::BuildMesh runs the enabled effects of its object in component order).
//
// Main thread only. A VertexHelper belongs to whoever builds the mesh; effects are components.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/texture.h"

namespace engine {

struct Vector4f {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(Vector4f, Vector4f) = default;
};

struct UIVertex {
  Vector3 position;
  Vector3 normal{0, 0, -1};
  Vector4f tangent{1, 0, 0, -1};
  Color32 color{255, 255, 255, 255};
  Vector2 uv0;
  friend bool operator==(const UIVertex&, const UIVertex&) = default;
};

class VertexHelper {
 public:
  void Clear() {
    m_verts.clear();
    m_indices.clear();
  }
  int currentVertCount() const { return static_cast<int>(m_verts.size()); }
  int currentIndexCount() const { return static_cast<int>(m_indices.size()); }
  void AddVert(const UIVertex& v) { m_verts.push_back(v); }
  void AddVert(Vector3 position, Color32 color, Vector2 uv) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv;
    m_verts.push_back(v);
  }
  void AddTriangle(int a, int b, int c) { m_indices.insert(m_indices.end(), {a, b, c}); }
  // Four vertices and the two triangles (0, 1, 2) and (2, 3, 0) over them.
  void AddUIVertexQuad(const UIVertex (&quad)[4]) {
    const int start = currentVertCount();
    for (const UIVertex& v : quad) AddVert(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
  }
  const UIVertex& vertex(int i) const { return m_verts[static_cast<std::size_t>(i)]; }
  void SetUIVertex(const UIVertex& v, int i) { m_verts[static_cast<std::size_t>(i)] = v; }
  const std::vector<UIVertex>& vertices() const { return m_verts; }
  const std::vector<int>& indices() const { return m_indices; }

  // The mesh as a triangle list: three vertices per triangle, in index order (`stream` is
  // replaced).
  void GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(m_indices.size());
    for (int i : m_indices) stream.push_back(m_verts[static_cast<std::size_t>(i)]);
  }
  // Appends a triangle list (a vertex count not divisible by three drops the rest).
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    const std::size_t n = stream.size() / 3 * 3;
    for (std::size_t i = 0; i < n; ++i) {
      m_indices.push_back(currentVertCount());
      m_verts.push_back(stream[i]);
    }
  }

 private:
  std::vector<UIVertex> m_verts;
  std::vector<int> m_indices;
};

class Graphic;

class BaseMeshEffect : public Behaviour {
 public:
  // Changes the mesh the graphic of its object built.
  virtual void ModifyMesh(VertexHelper& vh) = 0;
  // The graphic on the same object, or null.
  Graphic* graphic() const;
  // Active in the hierarchy and enabled.
  bool IsActive() const;
};

}  // namespace engine
