#include "widgets/views/ui_spine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/keyboard.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace widgets {
namespace {

// The y Euler angle (degrees, 0..360) of a rotation made as z, then x, then y.
float EulerY(engine::Quaternion q) {
  const float sinx = 2 * (q.w * q.x - q.y * q.z);
  float y = 0;
  if (std::fabs(sinx) < 0.9999f)
    y = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
  else
    y = 2 * std::atan2(q.y, q.w);
  float deg = y * 180 / std::numbers::pi_v<float>;
  deg = std::fmod(deg, 360.0f);
  if (deg < 0) deg += 360;
  // Angles a hair off a whole degree come from float rounding: read them as the degree.
  const float whole = std::round(deg);
  return std::fabs(deg - whole) < 1e-3f ? whole : deg;
}

}  // namespace

void UISpine::Awake() {
  m_Spine = GetComponent<engine::SkeletonGraphic>();
  for (engine::Component* c : GetComponents<engine::Component>())
    if (dynamic_cast<ui::ISpineshadow*>(c)) spineshadow = c;
  if (m_Spine) m_MainSpineAnima = m_Spine.get();
}

engine::SkeletonDataAsset* UISpine::AnimaData() const {
  engine::SkeletonGraphic* main = m_MainSpineAnima.get();
  return main ? main->skeletonDataAsset().get() : nullptr;
}

engine::SkeletonAnimationState* UISpine::AnimaState() {
  engine::SkeletonGraphic* main = m_MainSpineAnima.get();
  return main ? &main->AnimationState() : nullptr;
}

void UISpine::SetSpine(const std::string& tex, std::function<void()> func) {
  if (!loadSpineRes) return;
  m_funcSpineLoadDone = std::move(func);
  engine::Handle<UISpine> self(this);
  loadSpineRes(
      tex,
      [self](std::shared_ptr<engine::SkeletonDataAsset> asset) {
        // The view may be gone by the time a load completes.
        if (UISpine* spine = self.get()) spine->OnSpineLoadComplete(std::move(asset));
      },
      gameObject());
}

void UISpine::OnSpineLoadComplete(std::shared_ptr<engine::SkeletonDataAsset> asset) {
  engine::SkeletonGraphic* graphic = Graphic();
  if (!graphic) return;
  graphic->set_skeletonDataAsset(std::move(asset));
  graphic->Initialize(true);
  m_Current = nullptr;
  m_CurrentSerial = 0;
  if (!m_skinName.empty()) SetSkin(m_skinName);
  if (!m_current_name.empty()) {
    auto* shadow = dynamic_cast<ui::ISpineshadow*>(spineshadow.get());
    engine::SkeletonGraphic* main = m_MainSpineAnima.get();
    if (shadow && main) shadow->ResetShadow(EulerY(main->transform()->rotation()) == 180);
    Play(m_current_name, m_isloop, m_func);
  }
  if (m_funcSpineLoadDone) {
    std::function<void()> done = m_funcSpineLoadDone;
    done();
  }
}

void UISpine::DeleteSpine() {
  engine::SkeletonGraphic* graphic = Graphic();
  if (!graphic) return;
  graphic->set_skeletonDataAsset(nullptr);
  m_current_name.clear();
}

void UISpine::SetSkin(const std::string& skinName) {
  engine::SkeletonGraphic* graphic = Graphic();
  if (graphic && graphic->SetSkin(skinName)) return;
  m_skinName = skinName;
}

void UISpine::Play(const std::string& p_name, bool p_isloop, std::function<void()> func) {
  m_current_name = p_name;
  engine::SkeletonGraphic* graphic = Graphic();
  engine::SkeletonDataAsset* data = AnimaData();
  const bool found =
      graphic && graphic->skeletonDataAsset() && data && data->FindAnimation(p_name).has_value();
  if (!found) {
    m_func = std::move(func);
    m_isloop = p_isloop;
    return;
  }
  Play(0, p_name, p_isloop, std::move(func));
}

void UISpine::Play(int p_index, const std::string& animation, bool p_isloop,
                   std::function<void()> func) {
  if (!Graphic()) return;
  engine::SkeletonAnimationState* state = AnimaState();
  if (!state) return;
  ClearPreSpine();
  m_Current = state->SetAnimation(p_index, animation, p_isloop);
  m_CurrentSerial = m_Current ? m_Current->serial : 0;
  // Each play subscribes its own handler; it runs at the state's next completion and then
  // unsubscribes itself. It holds the view by handle: a view gone by then does nothing.
  engine::Handle<UISpine> self(this);
  auto id = std::make_shared<int>(0);
  *id = state->AddComplete([self, id, func = std::move(func)](engine::TrackEntry*) {
    if (UISpine* spine = self.get()) spine->OnComplete(*id, func);
  });
  m_handlers.push_back(*id);
}

void UISpine::OnComplete(int handlerId, const std::function<void()>& func) {
  engine::SkeletonAnimationState* state = AnimaState();
  if (!state) return;
  // Unsubscribed before the callback runs: the callback may play again.
  state->RemoveComplete(handlerId);
  std::erase(m_handlers, handlerId);
  if (func) {
    std::function<void()> callback = func;
    callback();
    return;
  }
  engine::SkeletonDataAsset* data = AnimaData();
  if (!data) return;
  if (data->FindAnimation("idle_01")) state->SetAnimation(0, "idle_01", true);
  if (data->FindAnimation("loop")) state->SetAnimation(0, "loop", true);
}

void UISpine::ClearPreSpine() {
  if (!Graphic()) return;
  if (engine::SkeletonAnimationState* state = AnimaState()) state->ClearTracks();
  m_Current = nullptr;
  m_CurrentSerial = 0;
}

void UISpine::Stop() {
  ClearPreSpine();
  m_current_name.clear();
}

bool UISpine::IsPlayingAnimation() const {
  if (m_CurrentSerial == 0) return false;
  engine::SkeletonGraphic* main = m_MainSpineAnima.get();
  engine::TrackEntry* entry = main ? main->AnimationState().GetCurrent(0) : nullptr;
  // An entry replaced since keeps the time scale it had; entries start at 1.
  if (!entry || entry->serial != m_CurrentSerial) return true;
  return entry->timeScale > 0;
}

void UISpine::SpineFadeIn(float /*colora*/, int speed) {
  engine::SkeletonGraphic* graphic = Graphic();
  if (!graphic) return;
  AddColorASpeed = speed == 0 ? 10.0f : static_cast<float>(speed);
  AddColorA = 0.1f;
  graphic->color = {1, 1, 1, 0};
}

void UISpine::SetGray(bool isGray) {
  engine::SkeletonGraphic* graphic = Graphic();
  if (!graphic) return;
  if (!m_GrayMaterial)
    m_GrayMaterial = std::make_unique<engine::Material>(*graphic->materialForRendering());
  graphic->material = m_GrayMaterial.get();
  m_GrayMaterial->SetFloat("_GrayLerp", isGray ? 0.0f : 1.0f);
}

void UISpine::SetAnimationMix(const std::string& AniName1, const std::string& AniName2,
                              float duration) {
  if (AniName1.empty() || AniName2.empty()) return;
  engine::SkeletonGraphic* graphic = Graphic();
  if (!graphic || !graphic->skeletonDataAsset()) return;
  isAnimationMix = true;
  MixAniName1 = AniName1;
  MixAniName2 = AniName2;
  graphic->skeletonDataAsset()->SetMix(AniName1, AniName2, duration);
  graphic->AnimationState().SetAnimation(0, AniName1, true);
}

float UISpine::AnimEndTime() {
  engine::SkeletonAnimationState* state = Graphic() ? AnimaState() : nullptr;
  engine::TrackEntry* entry = state ? state->GetCurrent(0) : nullptr;
  return entry ? entry->AnimationEnd() : 0;
}

void UISpine::Update() {
  engine::SkeletonGraphic* graphic = Graphic();
  if (AddColorA >= 0.1f && graphic) {
    const float x = AddColorA + AddColorASpeed;
    AddColorA = x / 255 < 1 ? x : 255;
    graphic->color = {1, 1, 1, AddColorA / 255};
    if (AddColorA >= 255) AddColorA = 0;
  }
  if (isAnimationMix && !MixAniName1.empty() && !MixAniName2.empty()) {
    if (graphic && engine::Keyboard::GetKeyDown(engine::KeyCode::A))
      graphic->AnimationState().SetAnimation(0, MixAniName2, true);
    if (graphic && engine::Keyboard::GetKeyDown(engine::KeyCode::D))
      graphic->AnimationState().SetAnimation(0, MixAniName1, true);
    isAnimationMix = false;
    MixAniName1.clear();
    MixAniName2.clear();
  }
}

void UISpine::OnDestroy() {
  if (engine::SkeletonGraphic* graphic = Graphic()) {
    for (int id : m_handlers) graphic->AnimationState().RemoveComplete(id);
    if (graphic->material.get() == m_GrayMaterial.get()) graphic->material = nullptr;
    graphic->set_skeletonDataAsset(nullptr);
  }
  m_handlers.clear();
  m_Spine = nullptr;
  m_GrayMaterial.reset();
}

}  // namespace widgets
