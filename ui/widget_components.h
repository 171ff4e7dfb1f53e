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
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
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

// --- Skeletons, particles, frame animations, followers and recycled lists ---------------------

// Spineshadow: the shadow of a skeleton view on the same object; ResetShadow places it anew,
// mirrored when `flip`.
class ISpineshadow {
 public:
  virtual ~ISpineshadow() = default;
  virtual void ResetShadow(bool flip) = 0;
};

// UISpine: shows one skeleton, loaded by name through its installed loader.
class IUISpine {
 public:
  virtual ~IUISpine() = default;
  virtual void SetSpine(const std::string& spineName, std::function<void()> callback) = 0;
  virtual void SetSkin(const std::string& skinName) = 0;
  virtual void Play(const std::string& animName, bool loop, std::function<void()> callback) = 0;
  virtual void Stop() = 0;
  virtual void DeleteSpine() = 0;
  virtual void SpineFadeIn(float alpha, int speed) = 0;
  virtual void SetGray(bool isGray) = 0;
  virtual void SetAnimationMix(const std::string& name1, const std::string& name2,
                               float duration) = 0;
  virtual float AnimEndTime() = 0;
};

// UIParticle: shows a copy of one effect, loaded by name through its installed loader.
class IUIParticle {
 public:
  virtual ~IUIParticle() = default;
  // `callback` runs each time the loaded effect's particle system stops.
  virtual void SetParticle(const std::string& name, std::function<void()> callback) = 0;
  virtual void SetScale(engine::Vector3 scale) = 0;
  virtual void SetPosition(engine::Vector3 position) = 0;
  virtual void Play() = 0;
};

// BaseAnimController (an animator state) and ResAnimController (a built-in clip): play one
// named animation and call m_CallBack when it ends.
class IAnimController {
 public:
  static constexpr const char* kBaseClassName = "BaseAnimController";
  static constexpr const char* kResClassName = "ResAnimController";
  virtual ~IAnimController() = default;
  // The animation component that plays it (added when missing), or null.
  virtual engine::Behaviour* SetAnimClip(const std::string& name) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void SetCallBack(std::function<void()> callback) = 0;

  // The object's controller of the named class, added when missing; null for no object or when
  // the class is not registered.
  static IAnimController* Get(engine::GameObject* go, const char* className) {
    if (!go) return nullptr;
    for (engine::Component* c : go->GetComponents<engine::Component>())
      if (c->componentType().name == className)
        if (auto* a = dynamic_cast<IAnimController*>(c)) return a;
    return dynamic_cast<IAnimController*>(go->AddComponent(className));
  }
};

// FollowItem: keeps a health bar over a world target.
class IFollowItem {
 public:
  virtual ~IFollowItem() = default;
  virtual void SetHpBarFollowItem(int index) = 0;
  virtual void Clear() = 0;
};

// UIWarpContent: a recycled list of one item template; onInitializeItem gets the item object
// and the data index it now shows.
class IUIWarpContent {
 public:
  using ItemCallback = std::function<void(engine::GameObject*, int)>;
  virtual ~IUIWarpContent() = default;
  virtual void SetOnInitializeItem(ItemCallback callback) = 0;
  virtual void Init(int count, bool resetPos) = 0;
  virtual void SetViewCount(int count) = 0;
  virtual void SetCellSize(float cellWidth, float cellHeight) = 0;
  virtual void InsertItem(int itemIndex) = 0;
  virtual void RemoveItem(int itemIndex) = 0;
  virtual void JumpToIndex(int itemIndex) = 0;
  virtual void JumpToIndex_New(int itemIndex) = 0;
  virtual void JumpToPosByPercent(float perVal) = 0;
  virtual int arrangement() const = 0;
  virtual void set_arrangement(int arrangement) = 0;
};

// UIWarpMultiContent: a recycled list of several templates; onInitializeItem gets the item
// object, the data index and the template index.
class IUIWarpMultiContent {
 public:
  using ItemCallback = std::function<void(engine::GameObject*, int, int)>;
  virtual ~IUIWarpMultiContent() = default;
  virtual void SetOnInitializeItem(ItemCallback callback) = 0;
  virtual void Init(const std::vector<int>& typeArray) = 0;
  virtual void Clear() = 0;
  virtual void JumpToIndex_Bottom(int itemIndex, bool isJumpToLast,
                                  std::function<void()> callback) = 0;
  virtual void InsertItemBytemplateIdx(int itemIndex, int templateIdx) = 0;
  virtual void RemoveItemBydataIndex(int itemIndex) = 0;
};

// UIWarpLoopContent: a looping list with a selected item; both callbacks get the item object,
// the item index and the data index.
class IUIWarpLoopContent {
 public:
  using ItemCallback = std::function<void(engine::GameObject*, int, int)>;
  virtual ~IUIWarpLoopContent() = default;
  virtual void SetOnInitializeItem(ItemCallback callback) = 0;
  virtual void SetOnSelectIndex(ItemCallback callback) = 0;
  virtual void Init(int dataCount) = 0;
  virtual void Clear() = 0;
  virtual void SetMoveDuration(float duration) = 0;
  virtual void SelectIndex(int itemIndex, bool isJumpTo) = 0;
};

// AvatarRtManager: the render texture its avatar camera renders into.
class IAvatarRtManager {
 public:
  virtual ~IAvatarRtManager() = default;
  virtual engine::Texture* renderTexture() const = 0;
};

// UITexture: a raw image's texture by name through the installed texture loader, and its
// material's grey blend, colour and float properties.
class IUITexture {
 public:
  virtual ~IUITexture() = default;
  // Asks the texture loader for the texture; on arrival shows it and calls `callback`.
  virtual void SetTexture(const std::string& texName, std::function<void()> callback) = 0;
  // Shows the texture on the raw image.
  virtual void ShowTexture(engine::Texture* texture) = 0;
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
