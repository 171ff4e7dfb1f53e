// ScrollRect: the engine's scroll view. Its content (a rectangle under the viewport) is dragged by
// injected pointer events (begin drag, drag, end drag) and then moves on over the frames with its
// inertia, slowing by the deceleration rate; with the elastic movement mode it may be pulled past
// its bounds (with a rubber-band resistance) and springs back within `elasticity` seconds, with
// the clamped mode it stops at them, the unrestricted mode has no bounds. The movement runs in
// LateUpdate on unscaled frame time; when the content moved in a frame (dragged, gliding, or
// moved from outside, a tween for instance), the value-changed listeners get the normalised
// position: x 0 at the left end and 1 at the right end, y 0 at the bottom and 1 at the top,
// outside 0..1 while the content is pulled past an end.
//
// Pointer positions are canvas units (the stand-in screen maps one to one onto the canvas).
// Bounds are taken in the viewport's rectangle; the content is a child of the viewport.
//
// Also here: the local position of a rectangle as a real engine composes it (its anchored
// position plus the point its anchors give it inside the parent's rectangle, relative to the
// parent's pivot), for code that places UI objects by local position.
//
// Main thread only. Components belong to their game objects; listeners are owned by the view.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/ui/ui_components.h"

namespace engine {

// The point in its parent's rectangle (relative to the parent's pivot) where the rectangle's
// anchored position is measured from; (0, 0) without a parent rectangle.
Vector2 AnchorReferencePoint(const RectTransform& rect);
// The local position of a transform: for a rectangle its anchored position from the anchor
// reference point (z from the transform), else the transform's local position.
Vector3 UILocalPosition(const Transform* t);
// Sets the local position; a rectangle's anchored position follows.
void SetUILocalPosition(Transform* t, Vector3 local);

// An axis-aligned box in some rectangle's local space.
struct UIBounds {
  Vector2 min;
  Vector2 max;
  Vector2 size() const { return max - min; }
  friend bool operator==(const UIBounds&, const UIBounds&) = default;
};

class ScrollRect : public Behaviour, public ITemplateData, public IPointerHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  UIEvent<Vector2> onValueChanged;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  // The scene objects of the scroll bars, or none.
  Handle<GameObject> horizontalScrollbar;
  Handle<GameObject> verticalScrollbar;
  // Seconds the content takes to spring back inside its bounds.
  float elasticity = 0.1f;
  bool inertia = true;
  // Share of the velocity left after one second.
  float decelerationRate = 0.135f;
  // Units per second the content moves by itself (left from a drag); StopMovement ends it.
  Vector2 velocity;
  void StopMovement() { velocity = {}; }

  // The content's rectangle (at the "content" path, "Viewport/Content" by default), or null.
  RectTransform* content() const;
  // The viewport's rectangle (at the "viewport" path, "Viewport" by default; the view's own
  // rectangle when there is none there), or null.
  RectTransform* viewport() const;
  // The content's bounds and the viewport's, in the viewport's space.
  UIBounds contentBounds() const;
  UIBounds viewBounds() const;

  Vector2 normalizedPosition() const;
  // Moves the content to the position (each axis clamped to 0..1; only scrolling axes) and calls
  // the listeners when the position changes. Without content the position is only stored.
  void set_normalizedPosition(Vector2 position);
  bool dragging() const { return m_dragging; }

  // The drag of a pointer: where it starts, each move, its release.
  void OnBeginDrag(const PointerEventData& data) { OnPointer(PointerEvent::BeginDrag, data); }
  void OnDrag(const PointerEventData& data) { OnPointer(PointerEvent::Drag, data); }
  void OnEndDrag(const PointerEventData& data) { OnPointer(PointerEvent::EndDrag, data); }
  void OnPointer(PointerEvent kind, const PointerEventData& data) override;
  void LateUpdate() override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  // The content (null without one) and the bounds, measured once for a step.
  struct Geometry {
    RectTransform* content = nullptr;
    UIBounds cb;
    UIBounds vb;
  };
  Geometry Measure() const;
  Vector2 Normalized(const Geometry& g) const;
  // Content bounds moved by `delta`: how far they must move back inside the view (0 unrestricted).
  Vector2 CalculateOffset(const Geometry& g, Vector2 delta) const;
  // Moves the content (scrolling axes only); the geometry's content bounds follow.
  void SetContentAnchoredPosition(Geometry& g, Vector2 position);
  void RememberFrame(const Geometry& g);

  Vector2 m_normalizedPosition{0, 1};
  std::string m_contentPath = "Viewport/Content";
  std::string m_viewportPath = "Viewport";
  // The content and viewport found at their paths (looked up again once gone).
  mutable Handle<RectTransform> m_content;
  mutable Handle<RectTransform> m_viewport;
  bool m_dragging = false;
  Vector2 m_pointerStart;
  Vector2 m_contentStart;
  Vector2 m_prevPosition;
  UIBounds m_prevContentBounds;
  UIBounds m_prevViewBounds;
};

}  // namespace engine
