#include "widgets/utilities/small_utilities.h"

#include <cmath>

#include "app/poker_table_focus_state_mgr.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/time.h"
#include "ui/ui_icon.h"

namespace widgets {

int CommonUtils::GetMask(std::string_view text) {
  unsigned mask = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] != '1') continue;
    const std::size_t bit = (n - 1 - i) % 32;
    mask |= 1u << bit;
  }
  return static_cast<int>(mask);
}

bool CommonUtils::IsPressed() {
  if (engine::Input::GetMouseButton(0)) return true;
  if (engine::Input::touchCount() == 0) return false;
  const engine::TouchPhase phase = engine::Input::GetTouch(0).phase;
  return phase == engine::TouchPhase::Began || phase == engine::TouchPhase::Moved ||
         phase == engine::TouchPhase::Stationary;
}

std::string FrameUtil::GetAverageFPS() {
  if (t_FrameCount == 0) return "0";
  return std::to_string(totalAverageFPS / t_FrameCount);
}

void FrameUtil::ResetForTesting() {
  fpsMeasuringDelta = 2;
  timePassed = 0;
  m_FrameCount = 0;
  averageFPS = 0;
  realTimeFPS = 0;
  t_FrameCount = 0;
  totalAverageFPS = 0;
}

void FPSInfo::Awake() { gameObject()->SetActive(false); }

void FPSInfo::Update() {
  ++m_FrameCount;
  timePassed += static_cast<float>(engine::Time::deltaTime());
  if (timePassed <= fpsMeasuringDelta) return;
  m_FPS = static_cast<float>(m_FrameCount) / timePassed;
  timePassed = 0;
  m_FrameCount = 0;
  if (engine::Text* label = m_fpsLabel.get())
    label->text = std::to_string(static_cast<long long>(std::nearbyint(m_FPS)));
}

void DontDestroy::Awake() {
  const std::string& name = gameObject()->name();
  if (std::find(InitedObjList.begin(), InitedObjList.end(), name) != InitedObjList.end()) {
    engine::Object::Destroy(gameObject());
    return;
  }
  InitedObjList.push_back(name);
  engine::Object::DontDestroyOnLoad(gameObject());
}

engine::Transform* Waypoints::GetNextWayPt(float& duration) {
  if (!waypoints.empty() && index < static_cast<int>(waypoints.size())) {
    duration = index < static_cast<int>(movingDurations.size()) ? movingDurations[index] : 0;
    return waypoints[index++].get();
  }
  duration = 0;
  return nullptr;
}

void TweenMoveCtrl::flyToTarget() {
  auto seq = std::make_shared<Sequence>();
  if (Waypoints* points = waypoints.get()) {
    float duration = 0;
    while (engine::Transform* point = points->GetNextWayPt(duration))
      seq->moves.emplace_back(point, duration);
  }
  currentSeq = seq;
  RunNext(std::move(seq));
}

void TweenMoveCtrl::RunNext(std::shared_ptr<Sequence> seq) {
  engine::Transform* self = transform();
  while (seq->next < seq->moves.size()) {
    auto& [point, duration] = seq->moves[seq->next++];
    engine::Transform* to = point.get();
    if (to == nullptr) continue;
    const engine::Vector3 from = self->position();
    const engine::Vector3 target = to->position();
    engine::Handle<engine::Transform> moved(self);
    seq->running = engine::Tweens::To(
        self,
        [moved, from, target](float t) {
          if (engine::Transform* m = moved.get())
            m->set_position({from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t,
                             from.z + (target.z - from.z) * t});
        },
        duration);
    engine::Handle<TweenMoveCtrl> me(this);
    std::weak_ptr<Sequence> weak = seq;
    seq->running->onComplete = [me, weak] {
      TweenMoveCtrl* ctrl = me.get();
      std::shared_ptr<Sequence> s = weak.lock();
      if (ctrl != nullptr && s) ctrl->RunNext(std::move(s));
    };
    return;
  }
}

int NetworkCheckUtility::NetworkState() {
  return static_cast<int>(engine::Application::internetReachability());
}

std::unique_ptr<engine::RenderTexture> RTUtility::NewRenderTexture(int width, int height) {
  auto rt = std::make_unique<engine::RenderTexture>(width, height, 0);
  rt->wrapMode = engine::TextureWrapMode::Clamp;
  rt->antiAliasing = 2;
  return rt;
}

void RTUtility::Awake() {
  if (tex) return;
  m_owned = NewRenderTexture(RTSize, RTSize);
  tex = m_owned.get();
  if (auto* image = GetComponent<engine::RawImage>()) image->texture = m_owned.get();
  if (engine::Camera* cam = TargetCam.get()) cam->targetTexture = m_owned.get();
}

void IconAtlasHandle::Start() {
  if (IconPath.empty() || bgGroup.empty()) return;
  const int count = ++app::PokerTableFocusStateMgr::BgCount;
  const int group = std::min(count / AtlasBgCount, static_cast<int>(bgGroup.size()) - 1);
  if (auto* icon = GetComponent<ui::UIIcon>()) {
    icon->set_Group(bgGroup[group]);
    icon->SetIcon(IconPath);
  }
  IconPath.clear();
}

}  // namespace widgets
