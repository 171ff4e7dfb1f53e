// Scrollbar: a UI scroll bar whose value (0..1) positions what it scrolls; setting a new value
// calls the value-changed listeners. Registered with the component factory as "Scrollbar".
//
// Main thread only. A component of its game object; the listeners belong to it.
#pragma once

#include "engine/ui/ui_components.h"

namespace engine {

class Scrollbar : public Selectable {
 public:
  UIEvent<float> onValueChanged;
  float value() const { return m_value; }
  // Clamped to 0..1; calls the listeners when the value changes.
  void set_value(float value);
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  float m_value = 0;
};

}  // namespace engine
