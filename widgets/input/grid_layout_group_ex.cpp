#include "widgets/input/grid_layout_group_ex.h"

#include <nlohmann/json.hpp>

namespace widgets {

void GridLayoutGroupEx::ReadTemplateData(const nlohmann::json& d) {
  GridLayoutGroup::ReadTemplateData(d);
  // The same settings under their serialized names.
  nlohmann::json plain = nlohmann::json::object();
  for (const char* key :
       {"StartCorner", "StartAxis", "CellSize", "Spacing", "Constraint", "ConstraintCount"}) {
    if (auto it = d.find(std::string("m_") + key); it != d.end()) {
      std::string name = key;
      name[0] = static_cast<char>(name[0] - 'A' + 'a');
      plain[name] = *it;
    }
  }
  if (!plain.empty()) GridLayoutGroup::ReadTemplateData(plain);
  if (auto it = d.find("m_ReverseOrder"); it != d.end() && it->is_boolean())
    m_ReverseOrder = it->get<bool>();
}

void GridLayoutGroupEx::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  GridLayoutGroup::CopyFrom(source, map);
  m_ReverseOrder = static_cast<const GridLayoutGroupEx&>(source).m_ReverseOrder;
}

}  // namespace widgets
