// Layer names: the engine's 32 layers, 0..31, with the built-in names "Default" (0),
// "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4) and "UI" (5); the project names the
// others (SetLayerName). A process-wide table.
//
// Main thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
 public:
  // The layer with that name, or -1.
  static int NameToLayer(std::string_view name);
  // The layer's name; empty for an unnamed or invalid layer.
  static std::string LayerToName(int layer);
  // Names a layer (0..31; other values are ignored); an empty name clears it.
  static void SetLayerName(int layer, std::string name);
  // Mask of the named layers (unknown names add nothing).
  static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
