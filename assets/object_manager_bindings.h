// Lua bindings of the object holders: ObjectManager (the singleton and its hand-out, return and
// counting operations) with its base "ComponentSingleton_ObjectManager", ObjectInstance
// (placement, animation, callbacks and state) and the holder's callback type
// "ObjectLoadedComplete" (registered into the binder's current module; the start-up puts it into
// the module named "ObjectInstance"). Positions and scales are Vector3 values, rotations
// Quaternion values. Main thread only.
#pragma once

#include "bridge/binder.h"

namespace assets {

void RegisterObjectInstance(bridge::Binder& binder);
void RegisterObjectManagerSingleton(bridge::Binder& binder);
void RegisterObjectManager(bridge::Binder& binder);
void RegisterObjectInstanceDelegates(bridge::Binder& binder);

}  // namespace assets
