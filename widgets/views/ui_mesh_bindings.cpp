#include "widgets/views/ui_mesh_bindings.h"

#include <memory>
#include <string>

#include "bridge/binder.h"
#include "ui/lua_behaviour.h"
#include "widgets/views/ui_mesh_helper.h"

namespace widgets {

void RegisterUIMeshHelper(bridge::Binder& binder) {
  using H = UIMeshHelper;
  using ui::LuaBehaviour;
  using S = const std::string&;
  binder.BeginClass<H>("UIMeshHelper")
      .Function(
          "SetAniTrigger", [](LuaBehaviour* l, int c, S v) { H::SetAniTrigger(l, c, v); },
          [](int p, int c, S v) { H::SetAniTrigger(p, c, v); },
          [](int p, int s, int c, S v) { H::SetAniTrigger(p, s, c, v); },
          [](int p, int s, int ss, int c, S v) { H::SetAniTrigger(p, s, ss, c, v); })
      .Function(
          "PlayAni", [](LuaBehaviour* l, int c, S v) { H::PlayAni(l, c, v); },
          [](int p, int c, S v) { H::PlayAni(p, c, v); })
      .Function(
          "SetMatFloat", [](LuaBehaviour* l, int c, S n, float v) { H::SetMatFloat(l, c, n, v); },
          [](int p, int c, S n, float v) { H::SetMatFloat(p, c, n, v); },
          [](int p, int s, int c, S n, float v) { H::SetMatFloat(p, s, c, n, v); },
          [](int p, int s, int ss, int c, S n, float v) { H::SetMatFloat(p, s, ss, c, n, v); })
      .Function(
          "SetMatColor",
          [](LuaBehaviour* l, int c, S n, float r, float g, float b, float a) {
            H::SetMatColor(l, c, n, r, g, b, a);
          },
          [](int p, int c, S n, float r, float g, float b) { H::SetMatColor(p, c, n, r, g, b); },
          [](int p, int s, int c, S n, float r, float g, float b) {
            H::SetMatColor(p, s, c, n, r, g, b);
          },
          [](int p, int s, int ss, int c, S n, float r, float g, float b) {
            H::SetMatColor(p, s, ss, c, n, r, g, b);
          })
      .Function(
          "SetMatTexture", [](LuaBehaviour* l, int c, S n, S t) { H::SetMatTexture(l, c, n, t); },
          [](int p, int c, S n, S t) { H::SetMatTexture(p, c, n, t); },
          [](int p, int s, int c, S n, S t) { H::SetMatTexture(p, s, c, n, t); },
          [](int p, int s, int ss, int c, S n, S t) { H::SetMatTexture(p, s, ss, c, n, t); })
      .Function("New", [] { return std::make_shared<H>(); })
      .ToString([](const H&) { return std::string("UIMeshHelper"); })
      .EndClass();
}

void RegisterUISceneObjectHelper(bridge::Binder& binder) {
  using H = UISceneObjectHelper;
  binder.BeginClass<H>("UISceneObjectHelper")
      .Function(
          "GetSceneObject", [](int p, int c) { return H::GetSceneObject(p, c); },
          [](int p, int s, int c) { return H::GetSceneObject(p, s, c); },
          [](int p, int s, int ss, int c) { return H::GetSceneObject(p, s, ss, c); })
      .Function("New", [] { return std::make_shared<H>(); })
      .ToString([](const H&) { return std::string("UISceneObjectHelper"); })
      .EndClass();
}

}  // namespace widgets
