// The widget operations on the tween components of panels: registering one by its animation
// type, changing its end values and timing, rebuilding and playing, rewinding, and the start and
// completion callbacks.
#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/tween_animation.h"
#include "ui/panel_manager.h"

namespace ui {
namespace {

using engine::TweenAnimation;

TweenAnimation* TweenOf(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<TweenAnimation>(compid) : nullptr;
}

void RebuildAndPlay(TweenAnimation* tween) {
  tween->RebuildTween();
  tween->Play();
}

std::string Text(engine::Vector3 v) {
  std::ostringstream out;
  out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
  return out.str();
}

}  // namespace

int PanelManager::GetTweenAnimation(LuaBehaviour* t_lua, int type, const std::string& subnode) {
  if (!t_lua) return -1;
  engine::Transform* target =
      subnode.empty() ? t_lua->transform() : t_lua->transform()->Find(subnode);
  if (!target) return -1;
  for (TweenAnimation* tween : target->GetComponents<TweenAnimation>())
    if (static_cast<int>(tween->animationType) == type) return t_lua->AddBehaviour(tween);
  return -1;
}

void PanelManager::TweenAnimationPlayMove(LuaBehaviour* t_lua, int compid, float p_duration,
                                          float p_delay, bool isfrom, engine::Vector3 pos) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->delay = p_delay;
  tween->duration = p_duration;
  tween->endValueV3 = pos;
  tween->isFrom = isfrom;
  RebuildAndPlay(tween);
}

void PanelManager::TweenAnimationPlayMove_Type(LuaBehaviour* t_lua, int compid, int p_easeType,
                                               float p_duration, float p_delay, bool isfrom,
                                               engine::Vector3 pos) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->easeType = static_cast<engine::Ease>(p_easeType);
  TweenAnimationPlayMove(t_lua, compid, p_duration, p_delay, isfrom, pos);
}

void PanelManager::SetTweenAnimationPlayMove(LuaBehaviour* t_lua, int compid, float duration,
                                             float p_delay, bool isfrom, engine::Vector3 start_pos,
                                             engine::Vector3 end_pos) {
  if (!t_lua) return;
  auto bad = [](float v) { return std::isnan(v) || std::isinf(v); };
  if (bad(start_pos.x) || bad(start_pos.y) || bad(start_pos.z))
    engine::Debug::LogError("SetTweenAnimationPlayMove failed. start_pos is invalid! " +
                            Text(start_pos));
  if (std::isnan(end_pos.x) || std::isnan(end_pos.y) || std::isnan(end_pos.z))
    engine::Debug::LogError("SetTweenAnimationPlayMove failed. end_pos value has a NaN! " +
                            Text(end_pos));
  if (std::isinf(end_pos.x) || std::isinf(end_pos.y) || std::isinf(end_pos.z))
    engine::Debug::LogError("SetTweenAnimationPlayMove failed. end_pos value has a Infinity! " +
                            Text(end_pos));
  if (!(duration > 0))
    engine::Debug::LogError("SetTweenAnimationPlayMove failed. p_duration is less than zero! " +
                            std::to_string(duration));
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  engine::SetAnchoredPosition3D(tween->transform(), start_pos);
  TweenAnimationPlayMove(t_lua, compid, duration, p_delay, isfrom, end_pos);
}

void PanelManager::TweenBezierAnimationPlayMove(LuaBehaviour* t_lua, int compid, float of1x,
                                                float of1y, float, float) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  engine::SetAnchoredPosition3D(tween->transform(), {of1x, of1y, 0});
  tween->P1_Offset = {of1x + 50, of1y + 100};
  tween->P2_Offset = {of1x + 150, of1y + 100};
  tween->endValueV3 = {of1x + 80, of1y, 0};
  RebuildAndPlay(tween);
}

void PanelManager::TweenAnimationPlayScale(LuaBehaviour* t_lua, int compid, float p_duration,
                                           float p_delay, bool isfrom, engine::Vector3 scale) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->delay = p_delay;
  tween->duration = p_duration;
  tween->endValueV3 = scale;
  tween->isFrom = isfrom;
  RebuildAndPlay(tween);
}

void PanelManager::TweenAnimationPlayEnd(LuaBehaviour* t_lua, int compid, float p_duration,
                                         engine::Vector3 end) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->duration = p_duration;
  tween->endValueV3 = end;
  RebuildAndPlay(tween);
}

void PanelManager::TweenAnimationPlayText(LuaBehaviour* t_lua, int compid, float p_duration,
                                          const std::string& toStr) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->duration = p_duration;
  tween->endValueString = toStr;
  RebuildAndPlay(tween);
}

void PanelManager::TweenAnimationPlayFade(LuaBehaviour* t_lua, int compid, float p_duration,
                                          float p_delay, bool isfrom, float value) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->delay = p_delay;
  tween->duration = p_duration;
  tween->isFrom = isfrom;
  tween->endValueFloat = value;
  RebuildAndPlay(tween);
}

void PanelManager::TweenAnimationPlayFade_Type(LuaBehaviour* t_lua, int compid, int p_easeType,
                                               float p_duration, float p_delay, bool isfrom,
                                               float value) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  tween->easeType = static_cast<engine::Ease>(p_easeType);
  TweenAnimationPlayFade(t_lua, compid, p_duration, p_delay, isfrom, value);
}

void PanelManager::TweenAnimationPlay(LuaBehaviour* t_lua, int compid, bool isRestart) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  if (isRestart)
    tween->Restart();
  else
    tween->Play();
}

void PanelManager::TweenAnimationPlayAll(LuaBehaviour* t_lua, int compid) {
  if (TweenAnimation* tween = TweenOf(t_lua, compid)) tween->PlayAll();
}

void PanelManager::TweenAnimationRewind(LuaBehaviour* t_lua, int compid) {
  if (TweenAnimation* tween = TweenOf(t_lua, compid)) tween->Rewind();
}

void PanelManager::TweenAnimationRewindAll(LuaBehaviour* t_lua, int compid) {
  if (TweenAnimation* tween = TweenOf(t_lua, compid)) tween->RewindAll();
}

void PanelManager::TweenAnimationPlayForward(LuaBehaviour* t_lua, int compid) {
  if (TweenAnimation* tween = TweenOf(t_lua, compid)) tween->PlayForward();
}

void PanelManager::TweenAnimationPlayBackwards(LuaBehaviour* t_lua, int compid) {
  if (TweenAnimation* tween = TweenOf(t_lua, compid)) tween->PlayBackwards();
}

void PanelManager::RemoveAllOnComplete(LuaBehaviour* t_lua, int compid) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  if (!tween->onComplete) tween->onComplete = std::make_unique<engine::UIEvent<>>();
  tween->onComplete->RemoveAllListeners();
}

void PanelManager::SetOnComplete(LuaBehaviour* t_lua, int compid, std::function<void()> func) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  if (!tween->onComplete) tween->onComplete = std::make_unique<engine::UIEvent<>>();
  tween->onComplete->RemoveAllListeners();
  // Called once, then forgotten.
  auto once = std::make_shared<std::function<void()>>(std::move(func));
  tween->onComplete->AddListener([once] {
    std::function<void()> f = std::move(*once);
    *once = nullptr;
    if (f) f();
  });
}

void PanelManager::SetOnPlay(LuaBehaviour* t_lua, int compid, bool istrue,
                             std::function<void(bool)> func) {
  TweenAnimation* tween = TweenOf(t_lua, compid);
  if (!tween) return;
  if (!tween->onPlay) tween->onPlay = std::make_unique<engine::UIEvent<>>();
  tween->onPlay->RemoveAllListeners();
  tween->onPlay->AddListener([istrue, func = std::move(func)] {
    if (func) func(istrue);
  });
}

}  // namespace ui
