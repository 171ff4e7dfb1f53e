// GridLayoutGroupEx: the engine's grid layout with a reverse-order switch. With m_ReverseOrder
// set, the cell that the standard order gives to child i goes to child (count - 1 - i), so the
// last child takes the first cell; the UI framework's clone operations then put a new clone
// first among its siblings, so that the newest clone is laid out in the last cell.
//
// The settings are the grid's own (start corner, start axis, cell size, spacing, constraint and
// its count); template data reads them under the engine's names or with the "m_" prefix.
//
// Main thread only. Owned by its game object.
#pragma once

#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class GridLayoutGroupEx : public engine::GridLayoutGroup, public ui::IGridLayoutGroupEx {
 public:
  bool m_ReverseOrder = false;

  bool reverseorder() const { return m_ReverseOrder; }
  void set_reverseorder(bool on) { m_ReverseOrder = on; }
  bool reverseOrder() const override { return m_ReverseOrder; }

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 protected:
  int CellOwner(int i, int count) const override { return m_ReverseOrder ? count - 1 - i : i; }
};

}  // namespace widgets
