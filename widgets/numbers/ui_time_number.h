// UITimeNumber: a two-colour gradient number whose colours blend over time. Each of its two
// changes tweens the gradient's top and bottom colours from their "From" to their "To" colours
// over its duration; the layout binds DoChangeColor1 and DoChangeColor2 to its events.
//
// Main thread only. Owned by its game object; the gradient is borrowed (set on the layout) and
// the text is the one on the gradient's object, found at creation (or at the first change when
// the gradient was set later).
#pragma once

#include <memory>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object_template.h"

namespace engine {
class Text;
class Tween;
}  // namespace engine

namespace widgets {

class TimeGradient;

class UITimeNumber : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  engine::Handle<TimeGradient> mTimeGradient;

  float m_Duration_Change1 = 0.5F;
  engine::Color m_Color_Change1_Top_From{1, 1, 1, 1};
  engine::Color m_Color_Change1_Top_To{1, 1, 1, 1};
  engine::Color m_Color_Change1_Bottom_From{1, 1, 1, 1};
  engine::Color m_Color_Change1_Bottom_To{1, 1, 1, 1};

  float m_Duration_Change2 = 0.5F;
  engine::Color m_Color_Change2_Top_From{1, 1, 1, 1};
  engine::Color m_Color_Change2_Top_To{1, 1, 1, 1};
  engine::Color m_Color_Change2_Bottom_From{1, 1, 1, 1};
  engine::Color m_Color_Change2_Bottom_To{1, 1, 1, 1};

  // Which change runs: 1 or 2.
  int m_ChangeValue = 1;
  // The blend position the tween drives, 0..1.
  float tweenValue = 0;

  void DoChangeColor1();
  void DoChangeColor2();

  engine::Text* text() const { return m_Text.get(); }

  void Awake() override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  void Change(int which, float duration);
  // One tween update: the gradient's colours at blend `t` of the running change.
  void Apply(float t);
  void FindText();

  engine::Handle<engine::Text> m_Text;
};

}  // namespace widgets
