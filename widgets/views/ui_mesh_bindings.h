// Lua bindings of the UI mesh's static helpers: "UIMeshHelper" (SetAniTrigger, PlayAni,
// SetMatFloat, SetMatColor, SetMatTexture in their id and behaviour forms, New, __tostring) and
// "UISceneObjectHelper" (GetSceneObject in its three id forms, New, __tostring). Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterUIMeshHelper(bridge::Binder& binder);
void RegisterUISceneObjectHelper(bridge::Binder& binder);

}  // namespace widgets
