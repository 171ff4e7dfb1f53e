// The script class of a component singleton's base, `ComponentSingleton<T>` (registered under a
// name such as "ComponentSingleton_IAPManager"): Instance, GetInstance and IsAlive of T, through
// which the scripts reach the manager's own class.
//
// Main thread only, as the Binder.
#pragma once

#include "bridge/binder.h"
#include "engine/component.h"
#include "foundation/component_singleton.h"

namespace app {

template <class T>
void RegisterComponentSingleton(bridge::Binder& b, const char* name) {
  b.BeginClass<foundation::ComponentSingleton<T>, engine::MonoBehaviour>(name)
      .Function("Instance", [] { return T::Instance(); })
      .Function("GetInstance", [] { return T::GetInstance(); })
      .Function("IsAlive", [] { return T::IsAlive(); })
      .EndClass();
}

}  // namespace app
