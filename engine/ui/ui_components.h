// The engine's 2D UI model: canvases, canvas groups, rectangle transforms, graphics (images, raw
// images, texts), selectables (buttons, toggles, dropdowns, sliders, input fields), scroll
// views, layout groups, masks and pointer-event triggers, as components over game objects.
// Every class is registered with the component factory under its class name, so panel templates
// described as data (engine/object_template.h) can use them and set their fields through the
// entry's "data" (the field names below, vectors as [x, y], colours as [r, g, b, a] in 0..255).
//
// Input is injected (there is no device): UIInput::Click and the pointer calls reach the
// components of one object that handle that pointer event; value changes are made through the
// setters, which call the widget's listeners when the value changes.
//
// Main thread only. Components belong to their game objects; listeners are owned by the widget.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/layout_group.h"

namespace engine {

class VertexHelper;
struct TextGenerationSettings;

// A list of listeners of a widget event. Listeners added or removed while it runs take effect
// the next time; an exception from a listener passes to the caller of Invoke.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener listener) {
    auto next = std::make_shared<std::vector<Listener>>(*m_listeners);
    next->push_back(std::move(listener));
    m_listeners = std::move(next);
  }
  void RemoveAllListeners() { m_listeners = std::make_shared<const std::vector<Listener>>(); }
  int listenerCount() const { return static_cast<int>(m_listeners->size()); }
  void Invoke(Args... args) {
    // The list as the call starts: changes made by listeners replace it, not this one.
    std::shared_ptr<const std::vector<Listener>> snapshot = m_listeners;
    for (const auto& l : *snapshot)
      if (l) l(args...);
  }

 private:
  std::shared_ptr<const std::vector<Listener>> m_listeners =
      std::make_shared<const std::vector<Listener>>();
};

// Placement of a UI object inside its parent's rectangle. It is the object's transform: adding
// one to an object puts it in the place of the plain transform (parent, children, sibling order
// and local values carried over; the plain one is destroyed), so GetComponent<Transform> finds
// it and it cannot be destroyed apart from its object.
class RectTransform : public Transform, public ITemplateData {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100, 100};
  Vector2 anchoredPosition;

  // The transform as a rectangle, or null when it is a plain transform (no search: a rectangle
  // is its object's transform).
  static RectTransform* Of(const Transform* t);

  // Lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
  }
  Vector2 offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
            anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
  }
  void set_offsetMin(Vector2 v);
  void set_offsetMax(Vector2 v);
  // The rectangle's size: the parent's size spread by the anchors plus sizeDelta (the parent
  // being the nearest ancestor with a rectangle; a root canvas uses sizeDelta alone).
  Vector2 size() const { return anchorMin == anchorMax ? sizeDelta : StretchedSize(); }
  float width() const { return size().x; }
  float height() const { return size().y; }

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  Vector2 StretchedSize() const;
  static RectTransform* OfDerivedKind(const Transform* t);
};

inline RectTransform* RectTransform::Of(const Transform* t) {
  if (!t) return nullptr;
  const ComponentType* type = &t->componentType();
  if (type == &ComponentType::Of<RectTransform>())
    return const_cast<RectTransform*>(static_cast<const RectTransform*>(t));
  if (type == &ComponentType::Of<Transform>()) return nullptr;
  return OfDerivedKind(t);
}

class Canvas : public Behaviour, public ITemplateData {
 public:
  int sortingOrder = 0;
  std::string sortingLayerName = "Default";
  bool overrideSorting = false;
  // Name of the camera that renders it; empty for an overlay canvas.
  std::string worldCamera;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

class CanvasGroup : public Component, public ITemplateData {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

// Something drawn in a rectangle, tinted by its colour.
class Graphic : public Behaviour, public ITemplateData {
 public:
  Color32 color{255, 255, 255, 255};
  bool raycastTarget = true;
  // The graphic's material (borrowed); null draws with defaultMaterial().
  Handle<Material> material;
  // The material shown: its own, else the shared default one.
  Material* materialForRendering() const { return material ? material.get() : defaultMaterial(); }
  // Gives the graphic a material it owns from now on (replacing one it owned before).
  Material* AdoptMaterial(std::unique_ptr<Material> own);
  // The shared default UI material ("UI/Default"), alive for the whole process.
  static Material* defaultMaterial();
  // How often the graphic was asked to rebuild its vertices (inline sprites place their quads
  // then).
  int verticesDirtyCount = 0;
  virtual void SetVerticesDirty() { ++verticesDirtyCount; }
  // The rectangle in the object's local space (xMin = -pivot.x × width, ...).
  Rect GetPixelAdjustedRect() const;
  // Fills `vh` (cleared first) with the graphic's own mesh: one quad over the rectangle.
  virtual void OnPopulateMesh(VertexHelper& vh);
  // The mesh as the UI shows it: `vh` cleared, OnPopulateMesh, then every enabled
  // BaseMeshEffect of the object in component order (engine/ui/canvas_renderer.h; there
  // RebuildGraphicMesh hands it to the object's CanvasRenderer).
  void BuildMesh(VertexHelper& vh);
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  std::unique_ptr<Material> m_ownedMaterial;
};

class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  // The sprite shown (borrowed), and its name as the template gave it.
  Handle<Sprite> sprite;
  std::string spriteName;
  Type type = Type::Simple;
  bool fillCenter = true;
  float fillAmount = 1;
  float alphaHitTestMinimumThreshold = 0;
  // Sprite pixels per UI unit: the sprite's pixels per unit / 100 (1 without a sprite).
  float pixelsPerUnit() const;
  // The sprite's size in UI units (0 without a sprite).
  float preferredWidth() const;
  float preferredHeight() const;
  // Simple: one quad with the sprite's outer texture coordinates. Sliced: nine quads, the
  // borders unscaled (simple without borders). Tiled: whole sprite tiles from the lower left
  // over the rectangle, the last row and column cut, each tile a quad over the sprite's inner
  // texture coordinates (more than 65000 vertices of tiles: one quad, with a warning). Filled:
  // the simple quad (fill methods are not drawn by the stand-in).
  void OnPopulateMesh(VertexHelper& vh) override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

class RawImage : public Graphic {
 public:
  Handle<Texture> texture;
  // The part of the texture shown, in 0..1 (y from the bottom).
  Rect uvRect{0, 0, 1, 1};
  void CopyFrom(const Component& source, CloneMap& map) override;
};

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  // Anchor of the text in its rectangle: 0 upper left, 1 upper centre, 2 upper right, 3 middle
  // left, 4 middle centre, 5 middle right, 6 lower left, 7 lower centre, 8 lower right.
  int alignment = 0;
  bool supportRichText = true;
  bool alignByGeometry = false;
  bool resizeTextForBestFit = false;
  float lineSpacing = 1;
  // Width of the text on one line at its font size, measured with the UI font (0 without one).
  float preferredWidth() const;
  // The settings the text lays its string out with in a rectangle of `extents`.
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  // Pixels per unit of the canvas (1 here).
  float pixelsPerUnit() const { return 1; }
  // The text's string laid out in its rectangle, four vertices per character (the last four of
  // the generator are not drawn).
  void OnPopulateMesh(VertexHelper& vh) override;
  // The font's texture changed (glyphs rebuilt or recoloured): the mesh is marked dirty and
  // rebuilt at once, so mesh effects of the object repaint it.
  void FontTextureChanged();
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

// A drop shadow of the graphic on the same object, and its outline variant.
class Shadow : public Behaviour, public ITemplateData {
 public:
  Color32 effectColor{0, 0, 0, 128};
  Vector2 effectDistance{1, -1};
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};
class Outline : public Shadow {};

// Pointer data of an injected event.
struct PointerEventData {
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };
  GameObject* target = nullptr;
  Vector2 position;
  Vector2 delta;
  // The pointer button of the event (the primary one unless a test says otherwise).
  InputButton button = InputButton::Left;
};

enum class PointerEvent {
  Down,
  Up,
  Enter,
  Exit,
  Click,
  BeginDrag,
  Drag,
  EndDrag,
  Select,
  UpdateSelected
};

// Implemented by components that react to pointer events on their object.
class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  virtual void OnPointer(PointerEvent kind, const PointerEventData& data) = 0;
};

// A widget that can be switched off for input.
class Selectable : public Behaviour, public ITemplateData {
 public:
  bool interactable = true;
  // Interactable, active and enabled, and not blocked by a canvas group above it.
  bool IsInteractable() const;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

class Button : public Selectable, public IPointerHandler {
 public:
  UIEvent<> onClick;
  void OnPointer(PointerEvent kind, const PointerEventData& data) override;
};

class Toggle : public Selectable, public IPointerHandler {
 public:
  UIEvent<bool> onValueChanged;
  bool isOn() const { return m_isOn; }
  // Calls the listeners when the value changes.
  void set_isOn(bool on);
  void OnPointer(PointerEvent kind, const PointerEventData& data) override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  bool m_isOn = false;
};

class Dropdown : public Selectable {
 public:
  UIEvent<int> onValueChanged;
  std::vector<std::string> options;
  int value() const { return m_value; }
  // Clamped to the options; shows the option in the caption and calls the listeners when the
  // value changes.
  void set_value(int value);
  // The label that shows the selected option (the text at the path "captionText", "Label" by
  // default), or null.
  Text* captionText() const;
  // Writes the selected option into the caption (empty without options).
  void RefreshShownValue();
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  int m_value = 0;
  std::string m_captionPath = "Label";
};

class Slider : public Selectable {
 public:
  UIEvent<float> onValueChanged;
  float minValue = 0;
  float maxValue = 1;
  float value() const { return m_value; }
  // Clamped to [minValue, maxValue]; calls the listeners when the value changes.
  void set_value(float value);
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  float m_value = 0;
};

// The on-screen keyboard of an input field being edited (opened by injected input in tests).
struct TouchScreenKeyboard {
  bool active = true;
  int selectionStart = 0;
  int selectionLength = 0;
};

class InputField : public Selectable {
 public:
  enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };
  UIEvent<std::string> onValueChanged;
  UIEvent<std::string> onEndEdit;
  // 0: no limit.
  int characterLimit = 0;
  InputType inputType = InputType::Standard;
  // The keyboard while the field is being edited.
  std::optional<TouchScreenKeyboard> keyboard;
  const std::string& text() const { return m_text; }
  // Cut to characterLimit (whole UTF-8 characters); calls the listeners when the text changes.
  void set_text(std::string text);
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  std::string m_text;
};

// ScrollRect (the scroll view) is in engine/ui/scroll_rect.h.

// Clips the object's children to its rectangle.
class Mask : public Behaviour, public ITemplateData {
 public:
  bool showMaskGraphic = true;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

// Calls the listeners of a pointer event when that event reaches the object.
class EventTrigger : public Behaviour, public IPointerHandler {
 public:
  UIEvent<const PointerEventData&>& On(PointerEvent kind) { return m_events[kind]; }
  void OnPointer(PointerEvent kind, const PointerEventData& data) override;

 private:
  std::map<PointerEvent, UIEvent<const PointerEventData&>> m_events;
};

// Registers the classes above with the component factory (also done at static initialisation
// when this file's code is linked in); safe to call again.
void RegisterUIComponents();

// Injected input.
class UIInput {
 public:
  // The pointer position in screen pixels (set by tests).
  static inline Vector3 mousePosition;
  // A click: down, up, then click on the object's pointer handlers (only while the object is
  // active in the hierarchy). False when nothing handled it.
  static bool Click(GameObject* target);
  // One pointer event to the object's handlers. False when nothing handled it.
  static bool Pointer(GameObject* target, PointerEvent kind, PointerEventData data = {});
};

}  // namespace engine
