// Script bindings of the resource settings: the enumerations ELoaderType, EGameConfigLoaderType
// and AssetPathType, and ResourcesSetting (Platform, the loader switches, the folder texts and
// the package folder names), each registered into the binder's current module. Main thread only.
#pragma once

#include "bridge/binder.h"

namespace app {

void RegisterELoaderType(bridge::Binder& binder);
void RegisterEGameConfigLoaderType(bridge::Binder& binder);
void RegisterAssetPathType(bridge::Binder& binder);
void RegisterResourcesSetting(bridge::Binder& binder);

}  // namespace app
