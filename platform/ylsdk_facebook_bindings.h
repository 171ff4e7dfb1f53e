// Lua bindings of the social login provider: the static class `YLSDK_facebook` (login, friends,
// invites, shares, the pending deep link, its three key names and deeplinkURL). Main thread
// only; Provide fills (or with false empties) its registry slot (app/lua_binder.h).
#pragma once

namespace platform {

void ProvideFacebookLuaBindings(bool provide = true);

}  // namespace platform
