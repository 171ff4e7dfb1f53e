#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {
namespace {

RectTransform* ParentRect(const Transform* t) {
  for (Transform* p = t->parent(); p; p = p->parent())
    if (auto* rect = RectTransform::Of(p)) return rect;
  return nullptr;
}

// The rectangle of `rect` in its own space: its corners relative to its pivot.
UIBounds LocalRect(const RectTransform& rect) {
  const Vector2 size = rect.size();
  const Vector2 min{-rect.pivot.x * size.x, -rect.pivot.y * size.y};
  return {min, min + size};
}

// The movement left of a pull `overStretching` past an end of a view `viewSize` long.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring from `current` toward `target`, reaching it in about `smoothTime`.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  if ((target - current > 0) == (output > target)) {
    output = target;
    speed = dt > 0 ? (output - target) / dt : 0;
  }
  return output;
}

float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

Vector2 AnchorReferencePoint(const RectTransform& rect) {
  RectTransform* parent = ParentRect(rect.transform());
  if (!parent) return {};
  const UIBounds p = LocalRect(*parent);
  const Vector2 size = p.size();
  return {
      p.min.x + size.x * (rect.anchorMin.x + (rect.anchorMax.x - rect.anchorMin.x) * rect.pivot.x),
      p.min.y + size.y * (rect.anchorMin.y + (rect.anchorMax.y - rect.anchorMin.y) * rect.pivot.y)};
}

Vector3 UILocalPosition(const Transform* t) {
  if (!t) return {};
  if (auto* rect = RectTransform::Of(t->transform())) {
    const Vector2 p = rect->anchoredPosition + AnchorReferencePoint(*rect);
    return {p.x, p.y, t->localPosition().z};
  }
  return t->localPosition();
}

void SetUILocalPosition(Transform* t, Vector3 local) {
  if (!t) return;
  t->set_localPosition(local);
  if (auto* rect = RectTransform::Of(t->transform()))
    rect->anchoredPosition = Vector2{local.x, local.y} - AnchorReferencePoint(*rect);
}

// --- ScrollRect ---------------------------------------------------------------------------------

RectTransform* ScrollRect::content() const {
  if (RectTransform* c = m_content.get()) return c;
  Transform* t = transform()->Find(m_contentPath);
  m_content = Handle<RectTransform>(t ? t->GetComponent<RectTransform>() : nullptr);
  return m_content.get();
}

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = m_viewport.get()) return v;
  RectTransform* found = nullptr;
  if (Transform* t = transform()->Find(m_viewportPath)) found = t->GetComponent<RectTransform>();
  if (!found) found = GetComponent<RectTransform>();
  m_viewport = Handle<RectTransform>(found);
  return found;
}

ScrollRect::Geometry ScrollRect::Measure() const {
  Geometry g;
  g.content = content();
  RectTransform* view = viewport();
  if (view) g.vb = LocalRect(*view);
  if (!g.content || !view) return g;
  RectTransform* c = g.content;
  RectTransform* parent = ParentRect(c->transform());
  const UIBounds p = parent == view ? g.vb : (parent ? LocalRect(*parent) : UIBounds{});
  const Vector2 ps = p.size();
  UIBounds b{{p.min.x + ps.x * c->anchorMin.x + c->offsetMin().x,
              p.min.y + ps.y * c->anchorMin.y + c->offsetMin().y},
             {p.min.x + ps.x * c->anchorMax.x + c->offsetMax().x,
              p.min.y + ps.y * c->anchorMax.y + c->offsetMax().y}};
  // A content smaller than the view counts as the view's size, around the content's pivot.
  const Vector2 vs = g.vb.size();
  for (int axis = 0; axis < 2; ++axis) {
    const float excess = Axis(vs, axis) - Axis(b.size(), axis);
    if (excess <= 0) continue;
    const float pivot = Axis(c->pivot, axis);
    Axis(b.min, axis) -= excess * pivot;
    Axis(b.max, axis) += excess * (1 - pivot);
  }
  g.cb = b;
  return g;
}

UIBounds ScrollRect::viewBounds() const { return Measure().vb; }
UIBounds ScrollRect::contentBounds() const { return Measure().cb; }

Vector2 ScrollRect::Normalized(const Geometry& g) const {
  if (!g.content) return m_normalizedPosition;
  Vector2 n;
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = Axis(g.cb.size(), axis) - Axis(g.vb.size(), axis);
    const float past = Axis(g.vb.min, axis) - Axis(g.cb.min, axis);
    if (hidden <= 0)
      Axis(n, axis) =
          past > 0.001f ? 1.0f : (past < -0.001f ? 0.0f : Axis(m_normalizedPosition, axis));
    else
      Axis(n, axis) = past / hidden;
  }
  return n;
}

Vector2 ScrollRect::normalizedPosition() const { return Normalized(Measure()); }

void ScrollRect::set_normalizedPosition(Vector2 value) {
  Geometry g = Measure();
  const Vector2 before = Normalized(g);
  Vector2 p = {horizontal ? std::clamp(value.x, 0.0f, 1.0f) : before.x,
               vertical ? std::clamp(value.y, 0.0f, 1.0f) : before.y};
  if (RectTransform* c = g.content) {
    Vector2 anchored = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      if (!(axis == 0 ? horizontal : vertical)) continue;
      const float hidden = Axis(g.cb.size(), axis) - Axis(g.vb.size(), axis);
      const float minWanted = Axis(g.vb.min, axis) - Axis(p, axis) * hidden;
      const float move = minWanted - Axis(g.cb.min, axis);
      Axis(anchored, axis) += move;
      Axis(g.cb.min, axis) += move;
      Axis(g.cb.max, axis) += move;
    }
    c->anchoredPosition = anchored;
  }
  m_normalizedPosition = p;
  RememberFrame(g);
  if (p == before) return;
  onValueChanged.Invoke(p);
}

Vector2 ScrollRect::CalculateOffset(const Geometry& g, Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  if (horizontal) {
    const float minOffset = g.vb.min.x - (g.cb.min.x + delta.x);
    const float maxOffset = g.vb.max.x - (g.cb.max.x + delta.x);
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    const float minOffset = g.vb.min.y - (g.cb.min.y + delta.y);
    const float maxOffset = g.vb.max.y - (g.cb.max.y + delta.y);
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Geometry& g, Vector2 position) {
  RectTransform* c = g.content;
  if (!c) return;
  if (!horizontal) position.x = c->anchoredPosition.x;
  if (!vertical) position.y = c->anchoredPosition.y;
  const Vector2 move = position - c->anchoredPosition;
  c->anchoredPosition = position;
  g.cb.min = g.cb.min + move;
  g.cb.max = g.cb.max + move;
}

void ScrollRect::OnPointer(PointerEvent kind, const PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  switch (kind) {
    case PointerEvent::BeginDrag: {
      RectTransform* c = content();
      if (!c) return;
      m_pointerStart = data.position;
      m_contentStart = c->anchoredPosition;
      m_dragging = true;
      return;
    }
    case PointerEvent::Drag: {
      if (!m_dragging) return;
      Geometry g = Measure();
      if (!g.content) return;
      Vector2 position = m_contentStart + (data.position - m_pointerStart);
      const Vector2 offset = CalculateOffset(g, position - g.content->anchoredPosition);
      position = position + offset;
      if (movementType == MovementType::Elastic) {
        const Vector2 vs = g.vb.size();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vs.x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vs.y);
      }
      SetContentAnchoredPosition(g, position);
      return;
    }
    case PointerEvent::EndDrag:
      m_dragging = false;
      return;
    default:
      return;
  }
}

void ScrollRect::LateUpdate() {
  Geometry g = Measure();
  RectTransform* c = g.content;
  if (!c) return;
  const float dt = static_cast<float>(Time::unscaledDeltaTime());
  const Vector2 offset = CalculateOffset(g, {});
  if (!m_dragging && (offset != Vector2{} || velocity != Vector2{}) && dt > 0) {
    Vector2 position = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      float& v = Axis(velocity, axis);
      if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
        const float now = Axis(c->anchoredPosition, axis);
        Axis(position, axis) = SmoothDamp(now, now + Axis(offset, axis), v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        Axis(position, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped)
      position = position + CalculateOffset(g, position - c->anchoredPosition);
    SetContentAnchoredPosition(g, position);
  }
  if (m_dragging && inertia && dt > 0) {
    const Vector2 now = (c->anchoredPosition - m_prevPosition) / dt;
    const float k = std::min(1.0f, dt * 10);
    velocity = velocity + (now - velocity) * k;
  }
  // The first frame compares with nothing recorded, and so reports where the content is.
  if (c->anchoredPosition != m_prevPosition || g.cb != m_prevContentBounds ||
      g.vb != m_prevViewBounds) {
    RememberFrame(g);
    onValueChanged.Invoke(m_normalizedPosition);
  }
}

void ScrollRect::RememberFrame(const Geometry& g) {
  if (!g.content) return;
  m_normalizedPosition = Normalized(g);
  m_prevPosition = g.content->anchoredPosition;
  m_prevContentBounds = g.cb;
  m_prevViewBounds = g.vb;
}

void ScrollRect::ReadTemplateData(const nlohmann::json& d) {
  auto readBool = [&](const char* key, bool& out) {
    if (auto it = d.find(key); it != d.end() && it->is_boolean()) out = it->get<bool>();
  };
  auto readFloat = [&](const char* key, float& out) {
    if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
  };
  auto readString = [&](const char* key, std::string& out) {
    if (auto it = d.find(key); it != d.end() && it->is_string()) out = it->get<std::string>();
  };
  readBool("horizontal", horizontal);
  readBool("vertical", vertical);
  readBool("inertia", inertia);
  readFloat("elasticity", elasticity);
  readFloat("decelerationRate", decelerationRate);
  readString("content", m_contentPath);
  readString("viewport", m_viewportPath);
  m_content.reset();
  m_viewport.reset();
  if (auto it = d.find("movementType"); it != d.end() && it->is_number_integer()) {
    const int m = it->get<int>();
    if (m >= 0 && m <= 2) movementType = static_cast<MovementType>(m);
  }
}

void ScrollRect::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const ScrollRect&>(source);
  horizontal = s.horizontal;
  vertical = s.vertical;
  movementType = s.movementType;
  horizontalScrollbar = map.Map(s.horizontalScrollbar);
  verticalScrollbar = map.Map(s.verticalScrollbar);
  elasticity = s.elasticity;
  inertia = s.inertia;
  decelerationRate = s.decelerationRate;
  velocity = s.velocity;
  m_normalizedPosition = s.m_normalizedPosition;
  m_contentPath = s.m_contentPath;
  m_viewportPath = s.m_viewportPath;
}

}  // namespace engine
