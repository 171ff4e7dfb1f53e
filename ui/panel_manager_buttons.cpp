// The widget operations on buttons, the extended press button, toggles, dropdowns, sliders and
// the pointer events of widget objects.
#include <utility>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"
#include "ui/panel_manager.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

// The label at `path` below the widget, or null.
engine::Text* LabelBelow(const engine::Component* widget, const char* path) {
  engine::Transform* t = widget->transform()->Find(path);
  return t ? t->GetComponent<engine::Text>() : nullptr;
}

engine::Component* AsComponent(IVoiceButton* button) {
  return dynamic_cast<engine::Component*>(button);
}

template <class T>
T* Widget(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<T>(compid) : nullptr;
}

}  // namespace

ControlLuaBehaviour* PanelManager::GetControlBehaviourByID2(int pid, int subpid) {
  LuaBehaviour* b = GetLuaBehaviourByID(pid);
  return b ? b->GetBehaviour<ControlLuaBehaviour>(subpid) : nullptr;
}

ControlLuaBehaviour* PanelManager::GetControlBehaviourByID3(int pid, int subpid, int sub_subpid) {
  ControlLuaBehaviour* b = GetControlBehaviourByID2(pid, subpid);
  return b ? b->GetBehaviour<ControlLuaBehaviour>(sub_subpid) : nullptr;
}

// --- Buttons ------------------------------------------------------------------------------------

void PanelManager::SetButtonEnable(LuaBehaviour* t_lua, int compid, bool isenable) {
  if (auto* button = Widget<engine::Button>(t_lua, compid)) button->interactable = isenable;
}

void PanelManager::SetButtonValue(LuaBehaviour* t_lua, int compid, const std::string& content) {
  auto* button = Widget<engine::Button>(t_lua, compid);
  if (engine::Text* label = button ? LabelBelow(button, "Text") : nullptr) label->text = content;
}

std::string PanelManager::GetButtonValue(LuaBehaviour* t_lua, int compid) {
  auto* button = Widget<engine::Button>(t_lua, compid);
  engine::Text* label = button ? LabelBelow(button, "Text") : nullptr;
  return label ? label->text : std::string();
}

void PanelManager::ButtonAddClick(LuaBehaviour* t_lua, int compid, std::function<void()> luafunc) {
  if (t_lua) t_lua->AddButtonClick(compid, std::move(luafunc));
}

void PanelManager::ButtonRemoveClick(LuaBehaviour* t_lua, int compid) {
  if (t_lua) t_lua->RemoveButtonClick(compid);
}

void PanelManager::SetExButtonEnable(LuaBehaviour* t_lua, int compid, bool isenable) {
  if (auto* button = Widget<IVoiceButton>(t_lua, compid)) button->set_interactable(isenable);
}

void PanelManager::SetExButtonValue(LuaBehaviour* t_lua, int compid, const std::string& content) {
  auto* button = Widget<IVoiceButton>(t_lua, compid);
  if (engine::Text* label = button ? LabelBelow(AsComponent(button), "image/Text") : nullptr)
    label->text = content;
}

std::string PanelManager::GetExButtonValue(LuaBehaviour* t_lua, int compid) {
  auto* button = Widget<IVoiceButton>(t_lua, compid);
  engine::Text* label = button ? LabelBelow(AsComponent(button), "image/Text") : nullptr;
  return label ? label->text : std::string();
}

void PanelManager::ExButtonAddClick(LuaBehaviour* t_lua, int compid,
                                    std::function<void()> luafunc) {
  if (t_lua) t_lua->AddExButtonClick(compid, std::move(luafunc));
}

void PanelManager::ExButtonRemoveClick(LuaBehaviour* t_lua, int compid) {
  if (t_lua) t_lua->RemoveExButtonClick(compid);
}

// --- Toggles ------------------------------------------------------------------------------------

void PanelManager::SetToggleEnable(LuaBehaviour* t_lua, int compid, bool isenable) {
  if (auto* toggle = Widget<engine::Toggle>(t_lua, compid)) toggle->interactable = isenable;
}

void PanelManager::SetToggleisOn(LuaBehaviour* t_lua, int compid, bool ison) {
  if (auto* toggle = Widget<engine::Toggle>(t_lua, compid)) toggle->set_isOn(ison);
}

bool PanelManager::GetToggleValue(LuaBehaviour* t_lua, int compid) {
  auto* toggle = Widget<engine::Toggle>(t_lua, compid);
  return toggle && toggle->isOn();
}

void PanelManager::AddToggleChange(LuaBehaviour* t_lua, int compid,
                                   std::function<void(bool)> luafunc) {
  if (t_lua) t_lua->AddToggleChange(compid, std::move(luafunc));
}

void PanelManager::RemoveToggleChange(LuaBehaviour* t_lua, int compid) {
  if (t_lua) t_lua->RemoveToggleChange(compid);
}

// --- Dropdowns ----------------------------------------------------------------------------------

void PanelManager::InitDropdownValue(LuaBehaviour* t_lua, int compid,
                                     const std::vector<std::string>& content, int index) {
  if (t_lua) t_lua->InitDropdownView(compid, content, index);
}

std::string PanelManager::GetCurDropdowmValue(LuaBehaviour* t_lua, int compid) {
  auto* dropdown = Widget<engine::Dropdown>(t_lua, compid);
  engine::Text* caption = dropdown ? dropdown->captionText() : nullptr;
  return caption ? caption->text : std::string();
}

void PanelManager::AddDropdownChange(LuaBehaviour* t_lua, int compid,
                                     std::function<void(int)> luafunc) {
  if (t_lua) t_lua->AddDropDownChange(compid, std::move(luafunc));
}

void PanelManager::RemoveDropdownChange(LuaBehaviour* t_lua, int compid) {
  if (t_lua) t_lua->RemoveDropDownChange(compid);
}

// --- Sliders ------------------------------------------------------------------------------------

void PanelManager::SetSliderValue(LuaBehaviour* t_lua, int compid, float value) {
  if (auto* slider = Widget<engine::Slider>(t_lua, compid)) slider->set_value(value);
}

void PanelManager::SetSliderMinValue(LuaBehaviour* t_lua, int compid, float value) {
  auto* slider = Widget<engine::Slider>(t_lua, compid);
  if (!slider) return;
  slider->minValue = value;
  slider->set_value(slider->value());
}

void PanelManager::SetSliderMaxValue(LuaBehaviour* t_lua, int compid, float value) {
  auto* slider = Widget<engine::Slider>(t_lua, compid);
  if (!slider) return;
  slider->maxValue = value;
  slider->set_value(slider->value());
}

float PanelManager::GetSliderValue(LuaBehaviour* t_lua, int compid) {
  auto* slider = Widget<engine::Slider>(t_lua, compid);
  return slider ? slider->value() : 0;
}

float PanelManager::GetSliderMinValue(LuaBehaviour* t_lua, int compid) {
  auto* slider = Widget<engine::Slider>(t_lua, compid);
  return slider ? slider->minValue : 0;
}

float PanelManager::GetSliderMaxValue(LuaBehaviour* t_lua, int compid) {
  auto* slider = Widget<engine::Slider>(t_lua, compid);
  return slider ? slider->maxValue : 0;
}

void PanelManager::AddSliderChange(LuaBehaviour* t_lua, int compid,
                                   std::function<void(float)> luafunc) {
  if (t_lua) t_lua->AddSliderChange(compid, std::move(luafunc));
}

void PanelManager::RemoveSliderChange(LuaBehaviour* t_lua, int compid) {
  if (t_lua) t_lua->RemoveSliderChange(compid);
}

void PanelManager::ChangeSliderValue(LuaBehaviour* t_lua, int compid, float value, float duration) {
  auto* slider = Widget<engine::Slider>(t_lua, compid);
  if (!slider) return;
  engine::Handle<engine::Slider> target(slider);
  float from = slider->value();
  std::shared_ptr<engine::Tween> tween = engine::Tweens::To(
      slider,
      [target, from, value](float k) {
        if (engine::Slider* s = target.get()) s->set_value(from + (value - from) * k);
      },
      duration);
  tween->ease = engine::Ease::Linear;
}

// --- Pointer events -----------------------------------------------------------------------------

void PanelManager::SetEvent(engine::GameObject* obj, engine::PointerEvent kind,
                            std::function<void()> luafunc) {
  IEventTriggerListener* listener = IEventTriggerListener::Get(obj);
  if (!listener) return;
  listener->Callbacks(kind).AddListener([luafunc = std::move(luafunc)](engine::GameObject*) {
    if (luafunc) luafunc();
  });
}

void PanelManager::DelEvent(engine::GameObject* obj, engine::PointerEvent kind) {
  IEventTriggerListener* listener = IEventTriggerListener::Get(obj);
  if (listener && listener->Callbacks(kind).listenerCount() > 0)
    listener->Callbacks(kind).RemoveAllListeners();
}

const std::vector<std::pair<std::string, engine::PointerEvent>>& PanelManager::PointerEventNames() {
  using K = engine::PointerEvent;
  static const std::vector<std::pair<std::string, K>> names = {
      {"ClickDown", K::Down}, {"ClickUp", K::Up},      {"ClickEnter", K::Enter},
      {"ClickExit", K::Exit}, {"Click", K::Click},     {"BeginDrag", K::BeginDrag},
      {"Drag", K::Drag},      {"EndDrag", K::EndDrag}, {"Select", K::Select}};
  return names;
}

}  // namespace ui
