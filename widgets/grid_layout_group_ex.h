// GridLayoutGroupEx: a grid layout that can lay its children out in reverse order
// (m_ReverseOrder, template data "m_ReverseOrder"); items cloned into it then go first.
//
// Main thread only. Owned by its game object.
#pragma once

#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class GridLayoutGroupEx : public engine::GridLayoutGroup, public ui::IGridLayoutGroupEx {
 public:
  bool m_ReverseOrder = false;
  bool reverseOrder() const override { return m_ReverseOrder; }
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

}  // namespace widgets
