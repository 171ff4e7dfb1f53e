#include "engine/ui/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"

namespace engine {
namespace {

void ReadNumber(const nlohmann::json& d, const char* key, float& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}
void ReadInt(const nlohmann::json& d, const char* key, int& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number_integer()) out = it->get<int>();
}
void ReadBool(const nlohmann::json& d, const char* key, bool& out) {
  if (auto it = d.find(key); it != d.end() && it->is_boolean()) out = it->get<bool>();
}
void ReadVector(const nlohmann::json& d, const char* key, Vector2& out) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != 2) return;
  if (!(*it)[0].is_number() || !(*it)[1].is_number()) return;
  out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}
template <class E>
void ReadEnum(const nlohmann::json& d, const char* key, E& out, int last) {
  int v = static_cast<int>(out);
  ReadInt(d, key, v);
  if (v >= 0 && v <= last) out = static_cast<E>(v);
}

// 0 at the start, 0.5 in the middle, 1 at the end of the axis: the column (x) or the row (y)
// of the anchor.
float AlignmentOnAxis(TextAnchor anchor, int axis) {
  const int a = static_cast<int>(anchor);
  const int column = a % 3;
  const int row = a / 3;
  return static_cast<float>(axis == 0 ? column : row) * 0.5f;
}

float& On(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float On(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

// --- LayoutGroup --------------------------------------------------------------------------------

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* child : transform()->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    if (auto* rect = child->GetComponent<RectTransform>()) out.push_back(rect);
  }
  return out;
}

Vector2 LayoutGroup::rectSize() const {
  auto* rect = transform()->GetComponent<RectTransform>();
  return rect ? rect->size() : Vector2{};
}

void LayoutGroup::SetLayout() {
  if (!transform()->GetComponent<RectTransform>()) return;
  Place(rectChildren());
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpace) const {
  const float required =
      requiredSpace + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const float surplus = On(rectSize(), axis) - required;
  const float alignment = AlignmentOnAxis(childAlignment, axis);
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * alignment;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
  On(child->sizeDelta, axis) = size;
  SetChildAlongAxis(child, axis, pos);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
  child->anchorMin = {0, 1};
  child->anchorMax = {0, 1};
  const float size = On(child->sizeDelta, axis);
  const float pivot = On(child->pivot, axis);
  On(child->anchoredPosition, axis) = axis == 0 ? pos + size * pivot : -pos - size * (1 - pivot);
}

void LayoutGroup::ReadTemplateData(const nlohmann::json& d) {
  ReadNumber(d, "spacing", spacing);
  if (auto it = d.find("padding"); it != d.end() && it->is_array() && it->size() == 4) {
    int* sides[4] = {&padding.left, &padding.right, &padding.top, &padding.bottom};
    for (int i = 0; i < 4; ++i)
      if ((*it)[i].is_number_integer()) *sides[i] = (*it)[i].get<int>();
  }
  ReadEnum(d, "childAlignment", childAlignment, 8);
}

void LayoutGroup::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const LayoutGroup&>(source);
  padding = s.padding;
  childAlignment = s.childAlignment;
  spacing = s.spacing;
}

// --- HorizontalOrVerticalLayoutGroup ------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::PlaceAlongAxis(const std::vector<RectTransform*>& children,
                                                     int axis, bool isVertical) {
  const float size = On(rectSize(), axis);
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float alignment = AlignmentOnAxis(childAlignment, axis);
  // A child's own sizes: a controlled child asks for nothing; another one for its size.
  auto childMin = [&](RectTransform* c) { return control ? 0.0f : On(c->sizeDelta, axis); };
  auto childFlexible = [&](RectTransform*) { return expand ? 1.0f : 0.0f; };
  const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());

  if (isVertical != (axis == 1)) {
    // Across the group: each child fills or is aligned in the inner size.
    const float inner = size - pad;
    for (RectTransform* c : children) {
      const float min = childMin(c);
      const float flexible = childFlexible(c);
      const float required = std::clamp(inner, min, flexible > 0 ? std::max(size, min) : min);
      const float start = GetStartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(c, axis, start, required);
      } else {
        const float offsetInCell = (required - On(c->sizeDelta, axis)) * alignment;
        SetChildAlongAxis(c, axis, start + offsetInCell);
      }
    }
    return;
  }

  // Along the group: children one after the other with the spacing between them.
  float totalPreferred = pad;
  float totalFlexible = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    totalPreferred += childMin(children[i]) + (i > 0 ? spacing : 0.0f);
    totalFlexible += childFlexible(children[i]);
  }
  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float flexibleMultiplier = 0;
  const float surplus = size - totalPreferred;
  if (surplus > 0) {
    if (totalFlexible == 0)
      pos = GetStartOffset(axis, totalPreferred - pad);
    else
      flexibleMultiplier = surplus / totalFlexible;
  }
  for (RectTransform* c : children) {
    const float childSize = childMin(c) + childFlexible(c) * flexibleMultiplier;
    if (control) {
      SetChildAlongAxis(c, axis, pos, childSize);
    } else {
      const float offsetInCell = (childSize - On(c->sizeDelta, axis)) * alignment;
      SetChildAlongAxis(c, axis, pos + offsetInCell);
    }
    pos += childSize + spacing;
  }
}

void HorizontalOrVerticalLayoutGroup::ReadTemplateData(const nlohmann::json& d) {
  LayoutGroup::ReadTemplateData(d);
  ReadBool(d, "childForceExpandWidth", childForceExpandWidth);
  ReadBool(d, "childForceExpandHeight", childForceExpandHeight);
  ReadBool(d, "childControlWidth", childControlWidth);
  ReadBool(d, "childControlHeight", childControlHeight);
}

void HorizontalOrVerticalLayoutGroup::CopyFrom(const Component& source, CloneMap& map) {
  LayoutGroup::CopyFrom(source, map);
  const auto& s = static_cast<const HorizontalOrVerticalLayoutGroup&>(source);
  childForceExpandWidth = s.childForceExpandWidth;
  childForceExpandHeight = s.childForceExpandHeight;
  childControlWidth = s.childControlWidth;
  childControlHeight = s.childControlHeight;
}

void HorizontalLayoutGroup::Place(const std::vector<RectTransform*>& children) {
  PlaceAlongAxis(children, 0, false);
  PlaceAlongAxis(children, 1, false);
}

void VerticalLayoutGroup::Place(const std::vector<RectTransform*>& children) {
  PlaceAlongAxis(children, 0, true);
  PlaceAlongAxis(children, 1, true);
}

// --- GridLayoutGroup ----------------------------------------------------------------------------

int GridLayoutGroup::MinColumns(int count) const {
  switch (constraint) {
    case Constraint::FixedColumnCount:
      return constraintCount;
    case Constraint::FixedRowCount:
      return static_cast<int>(
          std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount) - 0.001f));
    case Constraint::Flexible:
      break;
  }
  return 1;
}

int GridLayoutGroup::PreferredColumns(int count) const {
  if (constraint != Constraint::Flexible) return MinColumns(count);
  return static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
}

int GridLayoutGroup::MinRows(int count) const {
  switch (constraint) {
    case Constraint::FixedColumnCount:
      return static_cast<int>(
          std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount) - 0.001f));
    case Constraint::FixedRowCount:
      return constraintCount;
    case Constraint::Flexible:
      break;
  }
  const float width = rectSize().x;
  const int columns =
      std::max(1, static_cast<int>(std::floor(
                      (width - static_cast<float>(padding.horizontal()) + gridSpacing.x + 0.001f) /
                      (cellSize.x + gridSpacing.x))));
  return static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(columns)));
}

float GridLayoutGroup::minSize(int axis) const {
  const int count = static_cast<int>(rectChildren().size());
  if (axis == 0)
    return static_cast<float>(padding.horizontal()) +
           (cellSize.x + gridSpacing.x) * static_cast<float>(MinColumns(count)) - gridSpacing.x;
  return static_cast<float>(padding.vertical()) +
         (cellSize.y + gridSpacing.y) * static_cast<float>(MinRows(count)) - gridSpacing.y;
}

float GridLayoutGroup::preferredSize(int axis) const {
  if (axis != 0) return minSize(axis);
  const int count = static_cast<int>(rectChildren().size());
  return static_cast<float>(padding.horizontal()) +
         (cellSize.x + gridSpacing.x) * static_cast<float>(PreferredColumns(count)) - gridSpacing.x;
}

void GridLayoutGroup::Place(const std::vector<RectTransform*>& children) {
  const int count = static_cast<int>(children.size());
  if (count == 0) return;
  const Vector2 size = rectSize();
  int cellCountX = 1;
  int cellCountY = 1;
  auto fit = [&](int axis) {
    const float step = On(cellSize, axis) + On(gridSpacing, axis);
    if (step <= 0) return INT_MAX;
    const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    return std::max(1, static_cast<int>(std::floor(
                           (On(size, axis) - pad + On(gridSpacing, axis) + 0.001f) / step)));
  };
  if (constraint == Constraint::FixedColumnCount) {
    cellCountX = constraintCount;
    if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
  } else if (constraint == Constraint::FixedRowCount) {
    cellCountY = constraintCount;
    if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
  } else {
    cellCountX = fit(0);
    cellCountY = fit(1);
  }
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  auto lines = [&](int perLine) {
    return static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(perLine)));
  };
  if (startAxis == Axis::Horizontal) {
    cellsPerMainAxis = std::max(cellCountX, 1);
    actualX = std::clamp(cellCountX, 1, count);
    actualY = std::clamp(cellCountY, 1, lines(cellsPerMainAxis));
  } else {
    cellsPerMainAxis = std::max(cellCountY, 1);
    actualY = std::clamp(cellCountY, 1, count);
    actualX = std::clamp(cellCountX, 1, lines(cellsPerMainAxis));
  }
  const Vector2 required{
      static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * gridSpacing.x,
      static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * gridSpacing.y};
  const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  for (int i = 0; i < count; ++i) {
    int x, y;
    if (startAxis == Axis::Horizontal) {
      x = i % cellsPerMainAxis;
      y = i / cellsPerMainAxis;
    } else {
      x = i / cellsPerMainAxis;
      y = i % cellsPerMainAxis;
    }
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    RectTransform* child = children[static_cast<std::size_t>(CellOwner(i, count))];
    SetChildAlongAxis(child, 0, start.x + (cellSize.x + gridSpacing.x) * static_cast<float>(x),
                      cellSize.x);
    SetChildAlongAxis(child, 1, start.y + (cellSize.y + gridSpacing.y) * static_cast<float>(y),
                      cellSize.y);
  }
}

void GridLayoutGroup::ReadTemplateData(const nlohmann::json& d) {
  LayoutGroup::ReadTemplateData(d);
  ReadVector(d, "cellSize", cellSize);
  ReadVector(d, "spacing", gridSpacing);
  ReadEnum(d, "startCorner", startCorner, 3);
  ReadEnum(d, "startAxis", startAxis, 1);
  ReadEnum(d, "constraint", constraint, 2);
  ReadInt(d, "constraintCount", constraintCount);
}

void GridLayoutGroup::CopyFrom(const Component& source, CloneMap& map) {
  LayoutGroup::CopyFrom(source, map);
  const auto& s = static_cast<const GridLayoutGroup&>(source);
  startCorner = s.startCorner;
  startAxis = s.startAxis;
  cellSize = s.cellSize;
  gridSpacing = s.gridSpacing;
  constraint = s.constraint;
  constraintCount = s.constraintCount;
}

}  // namespace engine
