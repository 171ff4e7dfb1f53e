// The script registry's rows of the voice and video chat: AgoraManager with its component
// singleton base, and the SDK's module "Agora" (VideoSurface, VideoSurfaceType and the
// OnTextureSizeModify callback type). ProvideAgoraLuaBindings() fills their slots
// (app/lua_binder.h), (false) empties them.
#pragma once

namespace platform {

void ProvideAgoraLuaBindings(bool provide = true);

}  // namespace platform
