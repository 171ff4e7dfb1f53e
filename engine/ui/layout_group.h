// Layout groups: components that place the rectangles of their object's active children, as the
// horizontal, vertical and grid layouts of a UI toolkit do. A group lays its children out when
// asked (SetLayout) and once per frame after the updates (LateUpdate), so a child added or
// resized in a frame stands in its place before the frame is drawn.
//
// What a group does to a child it places: the child's anchors become the upper-left corner of
// the group's rectangle (0, 1) and its anchored position is set so that its rectangle starts at
// the place computed for it; a grid also sets its size to the cell size, and a horizontal or
// vertical group sets the size along an axis whose size it controls. Children without a
// rectangle and inactive children take no place.
//
// Main thread only. Components belong to their game objects.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object_template.h"

namespace engine {

class RectTransform;

// Space kept free inside the group's rectangle.
struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

// Where the children sit inside the group's rectangle when they do not fill it.
enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

class LayoutGroup : public Behaviour, public ITemplateData {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  // Space between children of a horizontal or vertical group.
  float spacing = 0;

  // Places the children now.
  void SetLayout();
  void LateUpdate() override { SetLayout(); }

  // The children the group places, in sibling order.
  std::vector<RectTransform*> rectChildren() const;
  // The group's own rectangle size.
  Vector2 rectSize() const;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 protected:
  virtual void Place(const std::vector<RectTransform*>& children) = 0;
  // The offset from the rectangle's edge at which content of `requiredSpace` (padding left
  // out) starts on the axis (0 x, 1 y), following the child alignment.
  float GetStartOffset(int axis, float requiredSpace) const;
  // Puts the child at `pos` from the upper-left corner on the axis, with `size` on it.
  static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
  static void SetChildAlongAxis(RectTransform* child, int axis, float pos);
};

// A row (horizontal) or a column (vertical) of children. A child's size on an axis that the group
// controls is computed (no child asks for a size of its own, so it is 0 plus its share of the
// free space when force-expanded); on other axes the child keeps its own size and is aligned.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = false;
  bool childControlHeight = false;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 protected:
  void PlaceAlongAxis(const std::vector<RectTransform*>& children, int axis, bool isVertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 protected:
  void Place(const std::vector<RectTransform*>& children) override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 protected:
  void Place(const std::vector<RectTransform*>& children) override;
};

// Cells of one size in rows and columns. The first child takes the cell at the start corner;
// the next ones follow along the start axis and then go on in the next row (or column).
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Vector2 cellSize{100, 100};
  // Space between cells on each axis (the template's "spacing" as [x, y]).
  Vector2 gridSpacing;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  // The smallest and the preferred size of the group's rectangle for its children (padding
  // included), on the axis: x from the column counts of the constraint, y from the rows the
  // children need at the rectangle's current width.
  float minSize(int axis) const;
  float preferredSize(int axis) const;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 protected:
  void Place(const std::vector<RectTransform*>& children) override;
  // The child that takes the cell the standard order gives to child `i` of `count`.
  virtual int CellOwner(int i, int count) const { return i; }

 private:
  int MinColumns(int count) const;
  int PreferredColumns(int count) const;
  int MinRows(int count) const;
};

}  // namespace engine
