// FontGradient: a mesh effect that colours the mesh of the UI graphic on its object with a
// gradient running left to right, bottom to top, or from the middle outwards, blended with the
// colours the mesh has (override, add or multiply), the result rounded to 8 bits per channel
// with halves to even. A gradient may be picked by number from a GradientList. A mesh whose
// vertices all share the coordinate takes the gradient at 0 minus the offset.
//
// GradientList: a shared list of named gradients. FontGradientHelper: static reads and writes of
// the effect of a widget addressed by panel id and component id.
//
// Main thread only. Components belong to their game objects; the list is borrowed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gradient.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui/canvas_renderer.h"

namespace widgets {

class GradientList final : public engine::Object {
 public:
  struct GradientInfo {
    std::string desc;
    engine::Gradient grandient;
  };
  static constexpr int IndexNone = -1;
  explicit GradientList(std::string name = {}) : engine::Object(Kind::Plain, std::move(name)) {}
  std::vector<GradientInfo> infoList;
  // The gradient of entry index, or null.
  const engine::Gradient* GetGradient(int index) const;
  std::vector<std::string> GetAllDesc() const;
  std::vector<int> GetAllIndex() const;

 protected:
  std::unique_ptr<engine::Object> CopyPlain() const override;
};

class FontGradient : public engine::BaseMeshEffect {
 public:
  enum class Type { Horizontal = 0, Vertical = 1, Middle = 2 };
  enum class Blend { Override = 0, Add = 1, Multiply = 2 };

  Type _gradientType = Type::Horizontal;
  Blend _blendMode = Blend::Multiply;
  float _offset = 0;
  std::optional<engine::Gradient> _effectGradient;
  engine::Handle<GradientList> gradientList;
  int gradientIndex = GradientList::IndexNone;

  Type GradientType() const { return _gradientType; }
  void set_GradientType(Type t) { _gradientType = t; }
  Blend BlendMode() const { return _blendMode; }
  void set_BlendMode(Blend b) { _blendMode = b; }
  float Offset() const { return _offset; }
  void set_Offset(float o) { _offset = o; }
  const std::optional<engine::Gradient>& EffectGradient() const { return _effectGradient; }
  void set_EffectGradient(std::optional<engine::Gradient> g) { _effectGradient = std::move(g); }

  void Awake() override { SetGetGradietIndex(gradientIndex); }
  // Copies the list's gradient of that number in (keys and mode); a number without a gradient
  // keeps the current one.
  void SetGetGradietIndex(int index);
  void ModifyMesh(engine::VertexHelper& vh) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

struct FontGradientHelper {
  static int GetGradientType(int pid, int compid);
  static void SetGradientType(int pid, int compid, int type);
  static int GetBlendMode(int pid, int compid);
  static void SetBlendMode(int pid, int compid, int blendMode);
  static float GetOffset(int pid, int compid);
  static void SetOffset(int pid, int compid, float offset);
  static void SetGradientIndex(int pid, int compid, int index);
};

}  // namespace widgets
