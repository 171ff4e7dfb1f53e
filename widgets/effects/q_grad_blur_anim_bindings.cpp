#include "widgets/effects/q_grad_blur_anim_bindings.h"

#include <string>
#include <vector>

#include "bridge/binder.h"
#include "widgets/effects/material_effects.h"

namespace widgets {

void RegisterQGradBlurAnim(bridge::Binder& binder) {
  using Q = QGradBlurAnim;
  binder.BeginClass<Q, engine::MonoBehaviour>("QGradBlurAnim")
      .Method("FadeIn", [](Q& q) { q.FadeIn(); })
      .Method("FadeOut", [](Q& q) { q.FadeOut(); })
      .Method("Awake", [](Q& q) { q.Awake(); })
      .Method("OnEnable", [](Q& q) { q.OnEnable(); })
      .Property(
          "m_ColorFrom",
          [](const Q& q) { return std::vector<float>(q.m_ColorFrom.begin(), q.m_ColorFrom.end()); },
          [](Q& q, std::vector<float> c) {
            for (std::size_t i = 0; i < 4; ++i) q.m_ColorFrom[i] = i < c.size() ? c[i] : 0;
          })
      .Field("m_SizeFrom", &Q::m_SizeFrom)
      .Field("m_SizeTo", &Q::m_SizeTo)
      .Field("m_Duration", &Q::m_Duration)
      .ToString([](const Q& q) { return q.gameObject()->name() + " (QGradBlurAnim)"; })
      .EndClass();
}

}  // namespace widgets
