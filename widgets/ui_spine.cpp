#include "widgets/ui_spine.h"

#include <utility>

#include "engine/handle.h"
#include "engine/time.h"

namespace widgets {

engine::SkeletonGraphic* UISpine::Graphic() {
  auto* graphic = GetComponent<engine::SkeletonGraphic>();
  return graphic ? graphic : gameObject()->AddComponent<engine::SkeletonGraphic>();
}

bool UISpine::HasSkeleton() {
  auto* graphic = GetComponent<engine::SkeletonGraphic>();
  return graphic && graphic->skeletonDataAsset();
}

void UISpine::SetSpine(const std::string& spineName, std::function<void()> callback) {
  m_readyCallback = std::move(callback);
  if (!loadSpineRes) return;
  m_requested = spineName;
  engine::Handle<UISpine> self(this);
  loadSpineRes(
      spineName,
      [self, spineName](std::shared_ptr<engine::SkeletonDataAsset> data) {
        // The widget may be gone by the time a load completes.
        if (UISpine* spine = self.get()) spine->OnSpineLoaded(spineName, std::move(data));
      },
      gameObject());
}

void UISpine::OnSpineLoaded(const std::string& spineName,
                            std::shared_ptr<engine::SkeletonDataAsset> data) {
  // A later request supersedes this one.
  if (spineName != m_requested || !data) return;
  engine::SkeletonGraphic* graphic = Graphic();
  graphic->set_skeletonDataAsset(std::move(data));
  if (!m_skin.empty()) graphic->SetSkin(m_skin);
  if (!m_curName.empty()) Play(m_curName, m_loop, m_playCallback);
  if (std::function<void()> ready = std::move(m_readyCallback)) ready();
}

void UISpine::SetSkin(const std::string& skinName) {
  if (HasSkeleton() && Graphic()->SetSkin(skinName)) return;
  m_skin = skinName;
}

void UISpine::Play(const std::string& animName, bool loop, std::function<void()> callback) {
  m_curName = animName;
  engine::SkeletonGraphic* graphic = HasSkeleton() ? Graphic() : nullptr;
  if (!graphic || !graphic->skeletonDataAsset()->FindAnimation(animName)) {
    m_loop = loop;
    m_playCallback = std::move(callback);
    return;
  }
  graphic->AnimationState().ClearTrack(0);
  engine::TrackEntry* entry = graphic->AnimationState().SetAnimation(0, animName, loop);
  m_loop = loop;
  m_playCallback = nullptr;
  if (entry && callback) entry->Complete = std::move(callback);
}

void UISpine::Stop() {
  if (HasSkeleton()) Graphic()->AnimationState().ClearTrack(0);
  m_curName.clear();
}

void UISpine::DeleteSpine() {
  if (auto* graphic = GetComponent<engine::SkeletonGraphic>()) graphic->set_skeletonDataAsset({});
  m_requested.clear();
  m_curName.clear();
}

void UISpine::SpineFadeIn(float, int speed) {
  if (!HasSkeleton()) return;
  Graphic()->color = {1, 1, 1, 0};
  m_fadeSpeed = speed == 0 ? 10 : speed;
  m_fadeClock = 0;
}

void UISpine::Update() {
  if (m_fadeSpeed <= 0) return;
  auto* graphic = GetComponent<engine::SkeletonGraphic>();
  if (!graphic) {
    m_fadeSpeed = 0;
    return;
  }
  m_fadeClock += static_cast<float>(engine::Time::deltaTime());
  const float step = 1.0f / static_cast<float>(m_fadeSpeed);
  while (m_fadeClock >= step && m_fadeSpeed > 0) {
    m_fadeClock -= step;
    graphic->color.a += 0.1f;
    if (graphic->color.a >= 1) {
      graphic->color.a = 1;
      m_fadeSpeed = 0;
    }
  }
}

void UISpine::SetGray(bool isGray) {
  engine::SkeletonGraphic* graphic = Graphic();
  graphic->ownMaterial = true;
  graphic->materialFloats["_GrayLerp"] = isGray ? 0.0f : 1.0f;
}

void UISpine::SetAnimationMix(const std::string& name1, const std::string& name2, float duration) {
  if (name1.empty() || name2.empty() || !HasSkeleton()) return;
  engine::SkeletonGraphic* graphic = Graphic();
  graphic->AnimationState().SetMix(name1, name2, duration);
  graphic->AnimationState().SetAnimation(0, name1, true);
}

float UISpine::AnimEndTime() {
  if (!HasSkeleton()) return 0;
  engine::TrackEntry* entry = Graphic()->AnimationState().GetCurrent(0);
  return entry ? entry->AnimationEnd() : 0;
}

}  // namespace widgets
