#include "widgets/input/mask_image.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/mathf.h"
#include "engine/particle_system.h"
#include "engine/time.h"
#include "engine/ui/screen_space.h"
#include "widgets/input/event_trigger_listener.h"
#include "widgets/views/ui_particle.h"

namespace widgets {

namespace {

constexpr float kMinDelay = 0.01f;
constexpr float kMaxDelay = 10.0f;
constexpr engine::Color32 kWhite{255, 255, 255, 255};

float Length(engine::Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

template <class T>
void FindChild(engine::Transform* root, const char* path, engine::Handle<T>& field) {
  if (field) return;
  if (engine::Transform* t = root->Find(path)) field = t->gameObject()->GetComponent<T>();
}

void SetShown(engine::Component* c, bool shown) {
  if (c) c->gameObject()->SetActive(shown);
}

engine::RectTransform* RectOf(engine::Component* c) {
  return c ? c->GetComponent<engine::RectTransform>() : nullptr;
}

void DestroyChildren(engine::Component* c) {
  const auto span = c->transform()->children();
  const std::vector<engine::Transform*> children(span.begin(), span.end());
  for (engine::Transform* child : children) engine::Object::DestroyImmediate(child->gameObject());
}

// Corners of a rectangle in world space: bottom-left, top-left, top-right, bottom-right.
void WorldCorners(const engine::RectTransform* rect, engine::Vector3 out[4]) {
  const engine::Vector2 size = rect->size();
  const engine::Vector3 pos = rect->transform()->position();
  const engine::Vector3 scale = rect->transform()->lossyScale();
  const float x0 = pos.x - rect->pivot.x * size.x * scale.x;
  const float y0 = pos.y - rect->pivot.y * size.y * scale.y;
  const float x1 = x0 + size.x * scale.x;
  const float y1 = y0 + size.y * scale.y;
  out[0] = {x0, y0, pos.z};
  out[1] = {x0, y1, pos.z};
  out[2] = {x1, y1, pos.z};
  out[3] = {x1, y0, pos.z};
}

}  // namespace

engine::Vector2 MaskImage::WorldToCanvasPos(const engine::Canvas* canvas, engine::Vector3 world) {
  if (!canvas) return {0, 0};
  const auto* rect = canvas->GetComponent<engine::RectTransform>();
  const auto* cam = canvas->GetComponent<engine::Camera>();
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {world.x, world.y},
                                                                        cam, local))
    return {0, 0};
  return local;
}

engine::Canvas* MaskImage::TheCanvas() const { return GetComponentInParent<engine::Canvas>(true); }

engine::Vector2 MaskImage::Conv(engine::Vector3 world) const {
  return WorldToCanvasPos(TheCanvas(), world);
}

void MaskImage::Awake() {
  engine::Transform* root = transform();
  FindChild(root, "center", rectCenter);
  FindChild(root, "center/center_finger", rectCenterFinger);
  FindChild(root, "center/btn_guide", btnGuide);
  FindChild(root, "center/center_finger/img_finger", imgFinger);
  FindChild(root, "center/center_finger/img_arrow1", imgArrow1);
  FindChild(root, "center/center_finger/img_arrow2", imgArrow2);
  FindChild(root, "center/center_finger/img_arrow3", imgArrow3);
  FindChild(root, "center/center_finger/img_arrow4", imgArrow4);
  FindChild(root, "center/guide_dialog_big", rectDialog);
  FindChild(root, "center/particle", particleRoot);
  SetShown(rectCenter.get(), true);
  SetShown(rectCenterFinger.get(), true);
  if (engine::Button* b = btnGuide.get()) {
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([this] { ClickGuideBtn(); });
  }
  // The hole is written on a copy of its own, never on a material others draw with.
  m_material = AdoptMaterial(std::make_unique<engine::Material>(*materialForRendering()));
}

void MaskImage::ReadCorners(engine::RectTransform* rect) { WorldCorners(rect, corners); }

void MaskImage::SetCenter() {
  if (m_material) m_material->SetVector("_Center", {center.x, center.y, 0, 0});
}

void MaskImage::RaiseToCanvasCorners() {
  engine::Canvas* canvas = TheCanvas();
  const auto* rect = canvas ? canvas->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return;
  engine::Vector3 canvasCorners[4];
  WorldCorners(rect, canvasCorners);
  for (const engine::Vector3& c : canvasCorners)
    current = std::max(current, Length(Conv(c) - engine::Vector2{center.x, center.y}));
}

void MaskImage::SizeGuideButton() {
  if (engine::RectTransform* r = RectOf(btnGuide.get())) r->sizeDelta = halfSize * 2 * sizeDelta;
}

// Steps 1-3 of the hole from the corners read.
void MaskImage::HoleFromRect() {
  diameter = Length(Conv(corners[0]) - Conv(corners[2])) * 0.5f * sizeDelta;
  temp_halfsize = {(corners[3].x - corners[0].x) * 0.5f, (corners[1].y - corners[0].y) * 0.5f};
  temp_center = {corners[0].x + temp_halfsize.x, corners[0].y + temp_halfsize.y, 0};
  const engine::Vector2 c = Conv(temp_center);
  center = {c.x, c.y, 0};
  halfSize = Conv({temp_halfsize.x, temp_halfsize.y, 0}) - Conv({0, 0, 0});
}

bool MaskImage::ShowMaskRect(engine::RectTransform* rectTransform, float size) {
  Hide();
  if (!rectTransform) return false;
  gameObject()->SetActive(true);
  targetRect = rectTransform;
  sizeDelta = size;
  ReadCorners(rectTransform);
  HoleFromRect();
  SetCenter();
  RaiseToCanvasCorners();
  if (m_material) m_material->SetFloat("_Ratio", halfSize.x / halfSize.y);
  if (rectCenter) rectCenter->set_localPosition(center);
  isShow = true;
  isUpdate = true;
  if (m_material) m_material->SetFloat("_Silder", sizeDelta * current);
  return true;
}

bool MaskImage::ShowMaskBtn(const std::string& panel, engine::Button* _targetBtn,
                            engine::RectTransform* _targetRect, float size) {
  Hide();
  if (!_targetBtn) return false;
  engine::RectTransform* rect = _targetRect ? _targetRect : RectOf(_targetBtn);
  if (!ShowMaskRect(rect, size)) return false;
  if (panel == kBuildingOperPanel) isHideAreaMask = true;
  if (rectCenter) rectCenter->set_localPosition(center);
  targetBtn = _targetBtn;
  if (engine::Button* b = btnGuide.get()) {
    SetShown(b, true);
    if (engine::RectTransform* r = RectOf(b)) r->set_localPosition({0, 0, 0});
    SizeGuideButton();
  }
  return true;
}

bool MaskImage::ShowMaskFocusItem(engine::RectTransform* _targetRect, float size_x, float size_y,
                                  float offset_x, float offset_y) {
  Hide();
  // An item that is missing gives no hole (and nothing to read corners from).
  if (!GetComponent<engine::RectTransform>() || !_targetRect) return false;
  gameObject()->SetActive(true);
  targetRect = _targetRect;
  offset = {offset_x, offset_y};
  ReadCorners(_targetRect);
  if (size_x != 0 && size_y != 0) {
    temp_halfsize = {size_x * 0.5f, size_y * 0.5f};
    diameter = std::sqrt(size_x * size_x + size_y * size_y) * 0.5f;
  } else {
    sizeDelta = size_x > 0 ? size_x : 1;
    diameter = Length(Conv(corners[0]) - Conv(corners[2])) * 0.5f * sizeDelta;
    temp_halfsize = {(corners[3].x - corners[0].x) * 0.5f, (corners[1].y - corners[0].y) * 0.5f};
  }
  temp_center = {corners[0].x + temp_halfsize.x, corners[0].y + temp_halfsize.y, 0};
  const engine::Vector2 c = Conv(temp_center) + offset;
  center = {c.x, c.y, 0};
  halfSize = Conv({temp_halfsize.x, temp_halfsize.y, 0}) - Conv({0, 0, 0});
  SetCenter();
  RaiseToCanvasCorners();
  if (m_material) m_material->SetFloat("_Ratio", halfSize.x / halfSize.y);
  if (rectCenter) rectCenter->set_localPosition(center);
  isShow = true;
  isUpdate = true;
  if (m_material) m_material->SetFloat("_Silder", current);
  isNoBlock = true;
  return true;
}

bool MaskImage::ForceBtnClick(const std::string& panel, engine::Button* _targetBtn) {
  Hide();
  if (!_targetBtn || !_targetBtn->isActiveAndEnabled()) return false;
  if (_targetBtn->onClick.listenerCount() > 0) {
    _targetBtn->onClick.Invoke();
    return true;
  }
  engine::GameObject* go = _targetBtn->gameObject();
  auto* listener = go->GetComponent<EventTriggerListener>();
  if (!listener) return false;
  if (listener->onDown.listenerCount() > 0 && listener->onUp.listenerCount() > 0) {
    listener->onDown.Invoke(go);
    listener->onUp.Invoke(go);
    return true;
  }
  if (listener->onClick.listenerCount() > 0) {
    listener->onClick.Invoke(go);
    return true;
  }
  return false;
}

void MaskImage::ShowDialog(engine::Vector2 _size, engine::Vector2 _offset) {
  engine::RectTransform* dialog = rectDialog.get();
  dialogOffset = _offset;
  if (!dialog) return;
  if (_size.x != 0 && _size.y != 0) dialog->sizeDelta = _size;
  dialog->set_localPosition({_offset.x, _offset.y, 0});
  SetShown(dialog, true);
}

void MaskImage::SetGuideImage(int _guideImgIdx, engine::Vector2 at, float, float scale) {
  if (_guideImgIdx != guideImgIdx) {
    StopFinger();
    guideImgIdx = _guideImgIdx;
    DoFingerMove();
  }
  if (engine::RectTransform* holder = rectCenterFinger.get()) {
    holder->set_localPosition({at.x, at.y, 0});
    holder->set_localScale({scale, scale, scale});
  }
}

void MaskImage::ShowLightCircle(const std::string&) {
  showCircleEff = true;
  SetShown(particleRoot.get(), true);
  PlayEffect(kIdleEffect);
}

void MaskImage::SetMaskDelay(float delay) { maskDelay = std::clamp(delay, kMinDelay, kMaxDelay); }

void MaskImage::Hide() {
  if (m_hiding) return;
  m_hiding = true;
  StopFinger();
  targetRect = nullptr;
  targetBtn = nullptr;
  offset = {0, 0};
  dialogOffset = {0, 0};
  sizeDelta = 1;
  targetCell1 = {-1, -1};
  posId = 0;
  isBubble = false;
  areaId = 0;
  monsterId = 0;
  isNoBlock = false;
  isHideAreaMask = false;
  isHighlightPos = false;
  if (engine::RectTransform* holder = rectCenterFinger.get()) {
    holder->set_localPosition({0, 0, 0});
    holder->set_localRotation(engine::Quaternion::identity());
  }
  isUpdate = false;
  SetShown(btnGuide.get(), false);
  SetShown(rectDialog.get(), false);
  if (showCircleEff) {
    if (UIParticle* p = particleRoot.get()) {
      SetShown(p, false);
      DestroyChildren(p);
    }
    showCircleEff = false;
  }
  gameObject()->SetActive(false);
  isShow = false;
  m_hiding = false;
}

bool MaskImage::ShowMaskMonster(unsigned, engine::Vector2, engine::Vector2) {
  Hide();
  return false;
}
bool MaskImage::ShowMaskBuildingPos(unsigned) {
  Hide();
  return false;
}
bool MaskImage::ShowMaskBuildingBubble(unsigned) {
  Hide();
  return false;
}
bool MaskImage::ShowMaskUnlockArea(int) {
  Hide();
  return false;
}
bool MaskImage::ShowMaskTwoCell(int, int, int, int) {
  Hide();
  return true;
}

bool MaskImage::IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera*) {
  if (isNoBlock && !isUpdate) return false;
  if (targetRect || targetBtn || posId != 0 || areaId != 0 || monsterId != 0) return true;
  engine::Canvas* canvas = TheCanvas();
  engine::Vector3 world{screenPoint.x, screenPoint.y, 0};
  if (canvas && !canvas->worldCamera.empty())
    if (engine::GameObject* go = engine::GameObject::Find(canvas->worldCamera))
      if (auto* cam = go->GetComponent<engine::Camera>())
        world = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
  const engine::Vector2 p = Conv(world);
  const bool inside =
      std::fabs(p.x - center.x) < halfSize.x && std::fabs(p.y - center.y) < halfSize.y;
  return !inside;
}

void MaskImage::OnPointer(engine::PointerEvent kind, const engine::PointerEventData&) {
  if (kind == engine::PointerEvent::Click && showCircleEff) PlayEffect(kBurstEffect);
}

void MaskImage::PlayEffect(const char* name) {
  UIParticle* p = particleRoot.get();
  if (!p) return;
  DestroyChildren(p);
  if (!showCircleEff) return;
  // The burst's stop brings the idle circle back; the mask may be gone by then.
  std::function<void()> onStop;
  if (std::string_view(name) == kBurstEffect) {
    engine::Handle<MaskImage> self(this);
    onStop = [self] {
      if (MaskImage* mask = self.get()) mask->PlayEffect(kIdleEffect);
    };
  }
  p->SetParticle(name, std::move(onStop));
  // Our particle systems do not play on their own when they are made: the loaded copy is started.
  p->Play();
}

void MaskImage::Update() {
  if (!isShow) return;
  if (engine::RectTransform* target = targetRect.get()) {
    ReadCorners(target);
    temp_halfsize = {(corners[3].x - corners[0].x) * 0.5f, (corners[1].y - corners[0].y) * 0.5f};
    temp_center = {corners[0].x + temp_halfsize.x, corners[0].y + temp_halfsize.y, 0};
    const engine::Vector2 c = Conv(temp_center);
    if (c.x != center.x || c.y != center.y) {
      center = {c.x, c.y, 0};
      SetCenter();
      if (rectCenter) rectCenter->set_localPosition(center);
    }
    const float radius = Length(Conv(corners[0]) - Conv(corners[2])) * 0.5f * sizeDelta;
    const engine::Vector2 half = Conv({temp_halfsize.x, temp_halfsize.y, 0}) - Conv({0, 0, 0});
    const engine::Vector2 d = half - halfSize;
    if (radius != diameter || d.x * d.x + d.y * d.y >= 1e-10f) {
      diameter = radius;
      halfSize = half;
      if (m_material) {
        m_material->SetFloat("_Ratio", halfSize.x / halfSize.y);
        if (!isUpdate) m_material->SetFloat("_Silder", diameter);
      }
      SizeGuideButton();
    }
  }
  if (isUpdate) {
    const float r = engine::Mathf::SmoothDamp(current, diameter, yVelocity, maskDelay,
                                              std::numeric_limits<float>::infinity(),
                                              static_cast<float>(engine::Time::deltaTime()));
    if (engine::Mathf::Approximately(diameter, r)) {
      isUpdate = false;
    } else {
      if (!isFingerShowed) DoFingerMove();
      current = r;
      if (m_material) m_material->SetFloat("_Silder", r);
    }
  }
}

void MaskImage::OnDisable() { Hide(); }

void MaskImage::OnDestroy() {
  if (tweenerFinger) tweenerFinger->Kill();
}

// --- The pointer ---------------------------------------------------------------------------------

void MaskImage::Tween(std::function<void(float)> apply, float seconds, engine::Ease ease,
                      std::function<void()> then) {
  tweenerFinger = engine::Tweens::To(this, std::move(apply), seconds);
  tweenerFinger->ease = ease;
  tweenerFinger->onComplete = std::move(then);
}

void MaskImage::DoFingerMove() {
  if (!isShow || guideImgIdx == 0) {
    StopFinger();
    return;
  }
  if (isFingerShowed) return;
  if (targetBtn || targetRect) {
    if (guideImgIdx == 1) FingerCycle();
    if (guideImgIdx >= 2 && guideImgIdx <= 5) ArrowCycle();
  }
  isFingerShowed = true;
}

void MaskImage::StopFinger() {
  if (!imgFinger) return;
  if (tweenerFinger) tweenerFinger->Kill();
  SetShown(imgFinger.get(), false);
  for (engine::Image* arrow : {imgArrow1.get(), imgArrow2.get(), imgArrow3.get(), imgArrow4.get()})
    SetShown(arrow, false);
  isFingerShowed = false;
}

void MaskImage::FingerCycle() {
  engine::Image* finger = imgFinger.get();
  engine::RectTransform* rect = RectOf(finger);
  if (!finger || !rect) return;
  finger->color = kWhite;
  rect->set_localRotation(engine::Quaternion::identity());
  rect->pivot = {0, 1};
  SetShown(finger, true);
  rect->set_localRotation(engine::Quaternion::Euler(0, 0, 45));
  rect->pivot = {0.5f, 0.5f};
  const float sx = rect->localScale().x;
  rect->set_localPosition({rect->width() * 0.5f * sx, rect->height() * 0.5f * sx, 0});
  rect->set_localRotation(engine::Quaternion::Euler(0, 0, 35));
  engine::Handle<engine::RectTransform> held(rect);
  auto rotate = [held](float from, float to) {
    return [held, from, to](float k) {
      if (engine::RectTransform* r = held.get())
        r->set_localRotation(engine::Quaternion::Euler(0, 0, from + (to - from) * k));
    };
  };
  Tween(rotate(35, 60), 0.2f, engine::Ease::Linear, [this, rotate] {
    Tween(rotate(60, 35), 0.5f, engine::Ease::Linear, [this] {
      if (guideImgIdx == 1) FingerCycle();
      if (guideImgIdx >= 2 && guideImgIdx <= 5) ArrowCycle();
    });
  });
}

void MaskImage::ArrowCycle() {
  engine::Image* arrows[] = {imgArrow1.get(), imgArrow2.get(), imgArrow3.get(), imgArrow4.get()};
  for (engine::Image* a : arrows)
    if (a) a->color = kWhite;
  static const engine::Vector3 kStarts[] = {{0, 50, 0}, {0, -50, 0}, {-50, 0, 0}, {0, 50, 0}};
  const int i = guideImgIdx - 2;
  engine::Image* arrow = arrows[i];
  engine::RectTransform* rect = RectOf(arrow);
  if (!rect) return;
  const engine::Vector3 start = kStarts[i];
  SetShown(arrow, true);
  rect->set_localPosition(start);
  engine::Handle<engine::RectTransform> held(rect);
  auto move = [held](engine::Vector3 from, engine::Vector3 to) {
    return [held, from, to](float k) {
      if (engine::RectTransform* r = held.get())
        r->set_localPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k,
                              from.z + (to.z - from.z) * k});
    };
  };
  Tween(move(start, {0, 0, 0}), 0.3f, engine::Ease::InQuad, [this, move, start] {
    Tween(move({0, 0, 0}, start), 0.7f, engine::Ease::Linear, [this] {
      if (guideImgIdx == 1) FingerCycle();
      if (guideImgIdx >= 2 && guideImgIdx <= 5) ArrowCycle();
    });
  });
}

}  // namespace widgets
