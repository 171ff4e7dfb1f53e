// UIAnimEvent: the target of an animation event that carries a text: CallAnimEvent calls the
// global Lua function of that name (a dotted name, table then function, is allowed) with no
// arguments through the application's Lua manager; nothing when there is no such function or no
// Lua state.
//
// Main thread only. Owned by its game object.
#pragma once

#include <string>

#include "engine/component.h"

namespace widgets {

class UIAnimEvent : public engine::MonoBehaviour {
 public:
  void CallAnimEvent(const std::string& luaFun);
};

}  // namespace widgets
