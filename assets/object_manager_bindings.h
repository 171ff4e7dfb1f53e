// Lua bindings of the object holders: ObjectManager (the singleton and its hand-out, return and
// counting operations), ObjectInstance (placement, animation, callbacks and state) and the
// holder's callback type "ObjectLoadedComplete" (registered into the binder's current module;
// the start-up puts it into the module named "ObjectInstance"). Vectors and rotations are passed
// as their numbers (x, y, z and x, y, z, w). Main thread only.
#pragma once

#include "bridge/binder.h"

namespace assets {

void RegisterObjectInstance(bridge::Binder& binder);
void RegisterObjectManager(bridge::Binder& binder);
void RegisterObjectInstanceDelegates(bridge::Binder& binder);

}  // namespace assets
