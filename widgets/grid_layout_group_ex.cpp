#include "widgets/grid_layout_group_ex.h"

#include <nlohmann/json.hpp>

namespace widgets {

void GridLayoutGroupEx::ReadTemplateData(const nlohmann::json& d) {
  GridLayoutGroup::ReadTemplateData(d);
  if (auto it = d.find("m_ReverseOrder"); it != d.end() && it->is_boolean())
    m_ReverseOrder = it->get<bool>();
}

void GridLayoutGroupEx::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  GridLayoutGroup::CopyFrom(source, map);
  m_ReverseOrder = static_cast<const GridLayoutGroupEx&>(source).m_ReverseOrder;
}

}  // namespace widgets
