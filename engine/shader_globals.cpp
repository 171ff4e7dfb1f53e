#include "engine/shader_globals.h"

#include <map>

#include "engine/seam.h"

namespace engine {
namespace {

std::map<std::string, Matrix4x4>& Matrices() {
  static auto* matrices = new std::map<std::string, Matrix4x4>;
  return *matrices;
}

const ProcessReset kProcessReset{"engine.Shader globals", ResetLayer::StandIns,
                                 [] { Matrices().clear(); }};

}  // namespace

void ShaderGlobals::SetGlobalMatrix(const std::string& name, const Matrix4x4& value) {
  Matrices()[name] = value;
}

Matrix4x4 ShaderGlobals::GetGlobalMatrix(const std::string& name) {
  return FindGlobalMatrix(name).value_or(Matrix4x4::identity());
}

std::optional<Matrix4x4> ShaderGlobals::FindGlobalMatrix(const std::string& name) {
  auto it = Matrices().find(name);
  if (it == Matrices().end()) return std::nullopt;
  return it->second;
}

Matrix4x4 GL::GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture) {
  // z' = (z + w) / 2; y' = -y into a texture.
  Matrix4x4 device = Matrix4x4::identity();
  device.m[2][2] = 0.5f;
  device.m[2][3] = 0.5f;
  if (renderIntoTexture) device.m[1][1] = -1;
  return device * projection;
}

}  // namespace engine
