#include "engine/ui/scrollbar.h"

#include <algorithm>

#include "engine/component_registry.h"

namespace engine {

void Scrollbar::set_value(float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (value == m_value) return;
  m_value = value;
  onValueChanged.Invoke(value);
}

void Scrollbar::CopyFrom(const Component& source, CloneMap& map) {
  Selectable::CopyFrom(source, map);
  m_value = static_cast<const Scrollbar&>(source).m_value;
}

namespace {
[[maybe_unused]] const bool m_registered =
    (ComponentRegistry::Register<Scrollbar>("Scrollbar"), true);
}  // namespace

}  // namespace engine
