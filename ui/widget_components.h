// What the widget operations use of the UI components of the components-and-effects subsystem,
// as interfaces those components implement: the pointer-event listener, the extended press
// button, the auto-fitting text size and the inline sprite renderer. The components register
// with the engine's component factory under their class names; the operations find them on an
// object through these interfaces and add the listener by its name ("EventTriggerListener")
// when it is missing. Where no such component is registered the operations find none and do
// nothing, as for any missing widget.
//
// Main thread only. The components belong to their game objects; the lists are theirs.
#pragma once

#include <functional>
#include <string>

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"

namespace ui {

// EventTriggerListener: callback lists onDown, onUp, onEnter, onExit, onClick, onBeginDrag,
// onDrag, onEndDrag and onSelect, each called with the object on its pointer event.
class IEventTriggerListener {
 public:
  static constexpr const char* kClassName = "EventTriggerListener";
  virtual ~IEventTriggerListener() = default;
  virtual engine::UIEvent<engine::GameObject*>& Callbacks(engine::PointerEvent kind) = 0;

  // The object's listener, added when missing; null for no object or when the class is not
  // registered.
  static IEventTriggerListener* Get(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<IEventTriggerListener>()) return l;
    return dynamic_cast<IEventTriggerListener*>(go->AddComponent(kClassName));
  }
};

// VoiceButtonEX: a press button with an interactable state and a click event; its label is the
// text at "image/Text" below it.
class IVoiceButton {
 public:
  virtual ~IVoiceButton() = default;
  virtual bool interactable() const = 0;
  virtual void set_interactable(bool on) = 0;
  virtual engine::UIEvent<>& clickEvent() = 0;
};

// AutoFitTextSize: fits the label's background to the text's preferred width.
class IAutoFitTextSize {
 public:
  virtual ~IAutoFitTextSize() = default;
  virtual void SetSize() = 0;
};

// SpriteGraphic: draws the quad elements of a text as inline sprites.
class ISpriteGraphic {
 public:
  virtual ~ISpriteGraphic() = default;
};

// GridLayoutGroupEx: a grid layout that can lay its children out in reverse order.
class IGridLayoutGroupEx {
 public:
  virtual ~IGridLayoutGroupEx() = default;
  virtual bool reverseOrder() const = 0;
};

// UITexture: a raw image's texture by name through the installed texture loader, and its
// material's grey blend, colour and float properties.
class IUITexture {
 public:
  virtual ~IUITexture() = default;
  // Asks the texture loader for the texture; on arrival shows it and calls `callback`.
  virtual void SetTexture(const std::string& texName, std::function<void()> callback) = 0;
  // Shows the render texture on the raw image.
  virtual void SetMaterialTexture(engine::Texture* texture) = 0;
  // A copy of the raw image's material with "_Lerp" set: 0 grey, 1 full colour.
  virtual void Lerp(float value) = 0;
  virtual void SetGreyColor(float r, float g, float b, float a) = 0;
  virtual void SetMaterialAttributeByAttributeName(const std::string& name, float value) = 0;
  virtual void SetTextureMaterial(const std::string& name) = 0;
  virtual void ClearTexrueRef() = 0;
};

}  // namespace ui
