// The script registry's delegate types of the carousel and of the multi-template list:
// "UIWarpLoopContent.OnInitializeItem" and "UIWarpLoopContent.OnSelectIndex" (item scene
// object, item index, data index) and "UIWarpMultiContent.OnInitializeItem" (item scene object,
// data index, template index). Scripts make them from a function (and optionally a self table).
//
// Main thread only (the Lua state's thread).
#pragma once

#include "bridge/binder.h"

namespace widgets {

// The item callback type of the looping centred list, into the current module.
void RegisterUIWarpLoopContentOnInitializeItem(bridge::Binder& binder);
// Its selection callback type.
void RegisterUIWarpLoopContentOnSelectIndex(bridge::Binder& binder);
// The item callback type of the multi-template list.
void RegisterUIWarpMultiContentOnInitializeItem(bridge::Binder& binder);

}  // namespace widgets
