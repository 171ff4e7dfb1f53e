// CommandBuffer: a list of rendering commands a camera runs at a point of its rendering (set a
// render target, clear it, blit one target into another through a material pass), recorded as
// data (and draw a mesh, recorded only); Camera::Render runs the lists attached to it.
// RenderTargetIdentifier names a target: a render texture, or one of the camera's own images (its
// current target, its final target).
//
// Main thread only. The list belongs to its maker; a camera borrows the lists attached to it.
// Textures and materials named in commands are borrowed through handles (a destroyed one reads
// null and the command draws nothing).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/matrix4x4.h"

namespace engine {

enum class BuiltinRenderTextureType { None, CurrentActive, CameraTarget };

struct RenderTargetIdentifier {
  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(BuiltinRenderTextureType type) : builtin(type) {}
  RenderTargetIdentifier(RenderTexture* texture) : texture(texture) {}
  BuiltinRenderTextureType builtin = BuiltinRenderTextureType::None;
  Handle<RenderTexture> texture;
  bool operator==(const RenderTargetIdentifier& o) const {
    return builtin == o.builtin && texture.get() == o.texture.get();
  }
};

// Points of a camera's rendering where command lists run, in that order.
enum class CameraEvent {
  AfterForwardOpaque,
  BeforeForwardAlpha,
  AfterForwardAlpha,
  AfterImageEffects
};

class CommandBuffer {
 public:
  struct Command {
    enum class Kind { SetRenderTarget, ClearRenderTarget, Blit, DrawMesh };
    Kind kind = Kind::Blit;
    RenderTargetIdentifier source;
    RenderTargetIdentifier target;
    Handle<Material> material;
    int pass = -1;
    bool clearDepth = false;
    bool clearColor = false;
    Material::Vector4 color{};
    // DrawMesh: the mesh, where it is drawn and which of its parts.
    Handle<Mesh> mesh;
    Matrix4x4 matrix = Matrix4x4::identity();
    int submesh = 0;
  };

  std::string name;

  void SetRenderTarget(RenderTargetIdentifier target) {
    Command c;
    c.kind = Command::Kind::SetRenderTarget;
    c.target = std::move(target);
    m_commands.push_back(std::move(c));
  }
  void ClearRenderTarget(bool clearDepth, bool clearColor, Material::Vector4 color) {
    Command c;
    c.kind = Command::Kind::ClearRenderTarget;
    c.clearDepth = clearDepth;
    c.clearColor = clearColor;
    c.color = color;
    m_commands.push_back(std::move(c));
  }
  void Blit(RenderTargetIdentifier source, RenderTargetIdentifier target,
            Material* material = nullptr, int pass = -1) {
    Command c;
    c.source = std::move(source);
    c.target = std::move(target);
    c.material = material;
    c.pass = pass;
    m_commands.push_back(std::move(c));
  }
  // Draws `mesh` placed by `matrix` into the current target through `material`'s `pass` (the
  // stand-in records it; nothing is drawn).
  void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int submesh = 0,
                int pass = 0) {
    Command c;
    c.kind = Command::Kind::DrawMesh;
    c.mesh = mesh;
    c.matrix = matrix;
    c.material = material;
    c.submesh = submesh;
    c.pass = pass;
    m_commands.push_back(std::move(c));
  }
  // Empties the list.
  void Clear() { m_commands.clear(); }
  // Frees what the list holds (here: its commands).
  void Release() { m_commands.clear(); }
  const std::vector<Command>& commands() const { return m_commands; }

 private:
  std::vector<Command> m_commands;
};

}  // namespace engine
