#include "widgets/input/prize_wheel_bindings.h"

#include <utility>
#include <vector>

#include "bridge/delegate.h"
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"
#include "widgets/input/spin_arrow.h"
#include "widgets/input/spin_root.h"

namespace widgets {

namespace {

using Keys = std::vector<std::vector<std::vector<float>>>;

Keys CurvesOut(const std::vector<engine::AnimationCurve>& curves) {
  Keys out;
  for (const engine::AnimationCurve& c : curves) {
    std::vector<std::vector<float>> keys;
    for (const engine::AnimationCurve::Key& k : c.keys) keys.push_back({k.time, k.value});
    out.push_back(std::move(keys));
  }
  return out;
}

std::vector<engine::AnimationCurve> CurvesIn(const Keys& in) {
  std::vector<engine::AnimationCurve> out;
  for (const auto& keys : in) {
    engine::AnimationCurve c;
    for (const std::vector<float>& k : keys)
      if (k.size() >= 2) c.keys.push_back({k[0], k[1]});
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

void RegisterSpinRoot(bridge::Binder& b) {
  using S = SpinRoot;
  b.BeginClass<S, engine::MonoBehaviour>("SpinRoot")
      .Method("SetOnFinishCallback",
              [](S& s, bridge::Delegate<void()> onFinish) {
                if (onFinish) s.SetOnFinishCallback([d = std::move(onFinish)] { d(); });
              })
      .Method("StartSpin", [](S& s) { s.StartSpin(); })
      .Method("GetSpinSpeed", [](S& s) { return s.GetSpinSpeed(); })
      .Field("speeds", &S::speeds)
      .Property(
          "aniCurves", [](S& s) { return CurvesOut(s.aniCurves); },
          [](S& s, Keys k) { s.aniCurves = CurvesIn(k); })
      .Field("durations", &S::durations)
      .Field("ratio", &S::ratio)
      .Property(
          "curState", [](S& s) { return static_cast<int>(s.curState); },
          [](S& s, int v) { s.curState = static_cast<S::SpinState>(v); })
      .Property(
          "outlightAni", [](S& s) { return s.outlightAni.get(); },
          [](S& s, engine::Animator* a) { s.outlightAni = a; })
      .Property(
          "EndAngle", [](S& s) { return s.EndAngle(); }, [](S& s, float v) { s.set_EndAngle(v); })
      .EndClass();
}

void RegisterSpinRootDelegates(bridge::Binder& b) {
  b.RegisterDelegate<void()>("OnFinishCallback");
}

void RegisterSpinArrow(bridge::Binder& b) {
  using A = SpinArrow;
  b.BeginClass<A, engine::MonoBehaviour>("SpinArrow")
      .Property(
          "target", [](A& a) { return a.target.get(); },
          [](A& a, engine::RectTransform* t) { a.target = t; })
      .Property(
          "dir", [](A& a) { return a.dir.get(); },
          [](A& a, engine::RectTransform* t) { a.dir = t; })
      .Field("isStart", &A::isStart)
      .Property(
          "spinRoot", [](A& a) { return a.spinRoot.get(); },
          [](A& a, SpinRoot* s) { a.spinRoot = s; })
      .EndClass();
}

}  // namespace widgets
