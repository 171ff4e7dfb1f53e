// The assets' seams: their script classes (the object instances and the object manager).
#include "app/lua_binder.h"
#include "assets/object_manager_bindings.h"
#include "startup/composers.h"

namespace app {

void ComposeAssets() {
  LuaBinder::Provide("Velotra.Common.ObjectInstance", assets::RegisterObjectInstance);
  LuaBinder::Provide("Velotra.Common.ObjectManager", assets::RegisterObjectManager);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_ObjectManager",
                     assets::RegisterObjectManagerSingleton);
  LuaBinder::Provide("Velotra.Common.ObjectInstance.ObjectLoadedComplete",
                     assets::RegisterObjectInstanceDelegates);
}

}  // namespace app
