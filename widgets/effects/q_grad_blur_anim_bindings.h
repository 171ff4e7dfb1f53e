// Lua bindings of the blur fade: "QGradBlurAnim" (FadeIn, FadeOut, Awake, OnEnable, __eq,
// __tostring; variables m_ColorFrom as an array of four floats r, g, b, a, m_SizeFrom, m_SizeTo,
// m_Duration). Main thread only; the component is an engine object (a checked handle).
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterQGradBlurAnim(bridge::Binder& binder);

}  // namespace widgets
