// ShaderGlobals: values every shader sees (global shader properties), here matrices by name; and
// GL, the graphics device's conventions. The stand-in device is one whose clip-space depth runs
// 0..1 and whose render textures store their top row first: a projection made for depth -1..1
// is converted by remapping depth, and (rendering into a texture) by flipping y.
//
// Main thread only. The globals are process state, back to none at a process reset.
#pragma once

#include <optional>
#include <string>

#include "engine/matrix4x4.h"

namespace engine {

struct ShaderGlobals {
  static void SetGlobalMatrix(const std::string& name, const Matrix4x4& value);
  // The global matrix of that name; identity when none was set.
  static Matrix4x4 GetGlobalMatrix(const std::string& name);
  static std::optional<Matrix4x4> FindGlobalMatrix(const std::string& name);
};

struct GL {
  // `projection` in the device's convention; `renderIntoTexture` when the camera draws into a
  // render texture.
  static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);
};

}  // namespace engine
