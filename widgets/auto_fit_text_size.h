// AutoFitTextSize: keeps a label's background as wide as its text. SetSize measures the text of
// its object; when the preferred width differs by more than 0.01 from the width recorded at the
// last call, it records it and gives the parent's rectangle that width.
//
// Main thread only. Owned by its game object.
#pragma once

#include "engine/component.h"
#include "ui/widget_components.h"

namespace widgets {

class AutoFitTextSize : public engine::Behaviour, public ui::IAutoFitTextSize {
 public:
  void SetSize() override;
  float recordedWidth() const { return m_width; }

 private:
  float m_width = 0;
};

}  // namespace widgets
