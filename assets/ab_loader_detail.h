// Helpers shared by the package loader's source files.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/asset_type.h"
#include "engine/engine.h"
#include "engine/time.h"

namespace assets {

class AbLoader;

namespace detail {

// The engine's frame number, 0 without an engine.
int CurrentFrame();
// The engine's descriptor of a C++ asset type; null for a type no package can hold.
const engine::AssetType* ToAssetType(const std::type_info& type);
// The loader, or null once it is gone.
AbLoader* Alive(const std::weak_ptr<AbLoader*>& life);
// A run of 4 x depth '-' for the debug lines of dependency loads.
std::string Dashes(int depth);
// The last path segment of a root folder or URL ("a/b/AssetBundle/" -> "AssetBundle").
std::string LastSegment(std::string_view path);

}  // namespace detail
}  // namespace assets
