// The script classes of the drag forwarders and animation-event bridges: UIDrag, PressAndDrag
// (with its delegate type OnDragEventHandler), UIAnimEvent and AniFinishCallBack (with its
// delegate type OnFinishCallback).
//
// Main thread only (called while the script registry is bound).
#pragma once

#include "bridge/binder.h"

namespace widgets {

void RegisterUIDrag(bridge::Binder& b);
void RegisterPressAndDrag(bridge::Binder& b);
void RegisterPressAndDragDelegates(bridge::Binder& b);
void RegisterUIAnimEvent(bridge::Binder& b);
void RegisterAniFinishCallBack(bridge::Binder& b);
void RegisterAniFinishCallBackDelegates(bridge::Binder& b);

}  // namespace widgets
